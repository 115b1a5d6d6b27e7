// The teacher's student grid on a private Xvfb: 100 students in a 1600 x 1000
// view, each sending a 300x170 JPEG thumbnail. One iteration is one picture
// from every student: decoded as the event bridge decodes it, posted as the
// bridge posts it, and painted. The baseline, measured in the same run, is
// the decoding alone. From the process CPU per picture follows the share of
// one core at the steady rate (every student once per 3 s); the goal is
// below 5%.

#include <benchmark/benchmark.h>

#include <time.h>

#include <turbojpeg.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "OrluneMemoryBuffer.h"
#include "grid/StudentCollectionController.h"
#include "hub/TeacherClassroomEventsImpl.h"
#include "hub/TeacherNotifications.h"
#include "XvfbServer.h"

namespace {

using orlune::CTeacherClassroomEventsImpl;
namespace tn = orlune::teacher_notifications;

constexpr int kStudents = 100;
constexpr int kWidth = 300;
constexpr int kHeight = 170;
constexpr double kSecondsBetweenPictures = 3.0;

// One picture per student, each a little different, as screens are; each
// variant differs from the others (a picture equal to the shown one changes
// nothing on the screen, so nothing is painted).
std::vector<std::shared_ptr<COrluneMemoryBuffer>> Pictures(int nVariant) {
    std::vector<std::shared_ptr<COrluneMemoryBuffer>> pictures;
    tjhandle compressor = tjInitCompress();
    for (int s = 0; s < kStudents; ++s) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                p[0] = static_cast<std::uint8_t>(x + s + nVariant * 7);
                p[1] = static_cast<std::uint8_t>(y * 2);
                p[2] = static_cast<std::uint8_t>((x ^ y) + s * 3);
                p[3] = 255;
            }
        }
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(compressor, pixels.data(), kWidth, 0, kHeight, TJPF_BGRA, &jpeg, &size, TJSAMP_444, 70,
                    TJFLAG_FASTDCT);
        auto spBuffer = std::make_shared<COrluneMemoryBuffer>();
        spBuffer->WriteBytes(jpeg, static_cast<std::uint32_t>(size));
        tjFree(jpeg);
        pictures.push_back(spBuffer);
    }
    tjDestroy(compressor);
    return pictures;
}

void SetRate(benchmark::State& state, double dCpuSeconds, double dPictures) {
    const double dPerPicture = dCpuSeconds / dPictures;
    state.counters["cpu_ms_per_picture"] = dPerPicture * 1e3;
    state.counters["core_percent_at_rate"] = dPerPicture * kStudents / kSecondsBetweenPictures * 100.0;
}

double g_dDecodeCpuPerPicture = 0;

void DecodeOnly(benchmark::State& state) {
    const std::vector<std::shared_ptr<COrluneMemoryBuffer>> variants[2] = {Pictures(0), Pictures(1)};
    int nIteration = 0;
    double dCpu = 0;
    double dCount = 0;
    for (auto _ : state) {
        const double dBefore = ProcessCpuSeconds();
        const auto& pictures = variants[nIteration++ % 2];
        for (int s = 0; s < kStudents; ++s) {
            auto info = CTeacherClassroomEventsImpl::PictureInfo(pictures[s], static_cast<std::uint16_t>(s + 1),
                                                                 CTeacherClassroomEventsImpl::kMaxThumbnailSide,
                                                                 CTeacherClassroomEventsImpl::kMaxThumbnailSide);
            benchmark::DoNotOptimize(info);
        }
        dCpu += ProcessCpuSeconds() - dBefore;
        dCount += kStudents;
    }
    g_dDecodeCpuPerPicture = dCpu / dCount;
    SetRate(state, dCpu, dCount);
}

void DecodePostAndPaint(benchmark::State& state) {
    const std::vector<std::shared_ptr<COrluneMemoryBuffer>> variants[2] = {Pictures(0), Pictures(1)};
    int nIteration = 0;
    auto spCenter = orlune::COrluneNotificationCenter::Create();
    auto spGrid = orlune::StudentCollectionController::Create(spCenter);
    for (int s = 1; s <= kStudents; ++s) {
        const QString strId = QString::number(s);
        spCenter->post(tn::kStudentJoin, nullptr,
                       {{"StudentID", strId},
                        {"StudentName", "student-" + strId},
                        {"StudentIsAddedByTeacher", false},
                        {"StudentIsConnected", true},
                        {tn::kStudentMCSId, s}});
    }
    orlune::OrluneCollectionView* pView = spGrid->thumbnailsColView();
    pView->resize(1600, 1000);
    pView->show();
    orlune::StudentItemController* pItem = spGrid->itemDelegate();
    // The window is mapped and painted once before anything is measured.
    QElapsedTimer mapped;
    mapped.start();
    while (pItem->paintCount() == 0 && mapped.elapsed() < 10000) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (pItem->paintCount() == 0) {
        state.SkipWithError("the grid never painted");
        return;
    }

    double dCpu = 0;
    double dCount = 0;
    for (auto _ : state) {
        const unsigned nBefore = pItem->paintCount();
        const double dBefore = ProcessCpuSeconds();
        const auto& pictures = variants[nIteration++ % 2];
        for (int s = 0; s < kStudents; ++s) {
            auto info = CTeacherClassroomEventsImpl::PictureInfo(pictures[s], static_cast<std::uint16_t>(s + 1),
                                                                 CTeacherClassroomEventsImpl::kMaxThumbnailSide,
                                                                 CTeacherClassroomEventsImpl::kMaxThumbnailSide);
            if (info)
                spCenter->post(tn::kThumbnailReceived, nullptr, *info);
        }
        // Until the visible cells have painted (or a generous deadline).
        QElapsedTimer deadline;
        deadline.start();
        do {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        } while (pItem->paintCount() == nBefore && deadline.elapsed() < 10000);
        pItem->clearPaintedRows();
        dCpu += ProcessCpuSeconds() - dBefore;
        dCount += kStudents;
    }
    SetRate(state, dCpu, dCount);
    if (g_dDecodeCpuPerPicture > 0)
        state.counters["ratio_to_decode"] = dCpu / dCount / g_dDecodeCpuPerPicture;
    pView->hide();
}

}  // namespace

BENCHMARK(DecodeOnly)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePostAndPaint)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orlune::test::XvfbServer server;
    if (!server.Start("1600x1000x24", 30000)) {
        std::fprintf(stderr, "bench_student_grid needs Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.Name().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    {
        QApplication app(argc, argv);
        CBenchSummary::Get().RecordCounters(
            "grid_cpu",
            {"the student grid's CPU, as a share of one core at the steady rate", "DecodePostAndPaint",
             "core_percent_at_rate", "the product's own picture decoding (PictureInfo) alone, not plain code", "",
             "ratio_to_decode", "%", CBenchSummary::Aim::eAtMost, 5, true});
        CBenchSummary::RunSpecified();
    }
    benchmark::Shutdown();
    CBenchSummary::Get().Print("bench_student_grid");
    return 0;
}
