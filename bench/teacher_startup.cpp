// The teacher program's start: from exec to the first paint of its main
// window, with 50 classrooms stored and the real core started, on a private
// Xvfb. The baseline, measured in the same run, is this program itself
// started in a mode that shows an empty QMainWindow and reports its first
// paint the same way. Reported in milliseconds and as the ratio of the two.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSummary.h"
#include "OrluneChildProcess.h"
#include "OrluneLogCapture.h"
#include "settings/OrlunePlistDictionary.h"
#include "hub/TeacherClassroomManager.h"
#include "TeacherManager.h"
#include "app/TeacherPreferences.h"
#include "XvfbServer.h"

namespace {

constexpr int kClassrooms = 50;
std::string g_strSelf;
double g_dBaselineMs = 0;

// Prints "first paint" once the window, or a widget in it, first drew.
class CFirstPaint : public QObject {
public:
    explicit CFirstPaint(QWidget* pWindow) : m_pWindow(pWindow) {}
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        auto* pWidget = qobject_cast<QWidget*>(pWatched);
        if (!m_bDone && pEvent->type() == QEvent::Paint && pWidget != nullptr && pWidget->window() == m_pWindow) {
            m_bDone = true;
            std::printf("first paint\n");
            std::fflush(stdout);
        }
        return false;
    }

private:
    QWidget* m_pWindow;
    bool m_bDone = false;
};

int RunEmptyWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    CFirstPaint reporter(&window);
    app.installEventFilter(&reporter);
    window.resize(1100, 720);
    window.show();
    return QApplication::exec();
}

// Milliseconds from the start of the program to its "first paint" line; the
// program is then ended. Negative when it never painted.
// Starts the child with its error stream on /dev/null: the program's
// console log (its version line at every start) says nothing here.
bool StartQuietly(orlune::test::CChildProcess& child, const std::vector<std::string>& args) {
    const int nNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int nSaved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (nNull >= 0 && nSaved >= 0) {
        ::dup2(nNull, STDERR_FILENO);
    }
    const bool bStarted = child.Start(args);
    if (nNull >= 0 && nSaved >= 0) {
        ::dup2(nSaved, STDERR_FILENO);
    }
    for (const int nFd : {nNull, nSaved}) {
        if (nFd >= 0) {
            ::close(nFd);
        }
    }
    return bStarted;
}

double TimeToFirstPaint(const std::vector<std::string>& args) {
    orlune::test::CChildProcess child;
    const auto start = std::chrono::steady_clock::now();
    if (!StartQuietly(child, args))
        return -1;
    for (;;) {
        const auto line = child.ReadLine(std::chrono::seconds(60));
        if (!line)
            return -1;
        if (*line == "first paint")
            break;
    }
    const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::kill(child.GetPid(), SIGTERM);
    child.Wait(std::chrono::seconds(30));
    return dMs;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, bool bBaseline) {
    double dTotal = 0;
    int nRuns = 0;
    for (auto _ : state) {
        const double dMs = TimeToFirstPaint(args);
        if (dMs < 0) {
            state.SkipWithError("the program did not paint");
            return;
        }
        state.SetIterationTime(dMs / 1000.0);
        dTotal += dMs;
        ++nRuns;
    }
    const double dMean = nRuns > 0 ? dTotal / nRuns : 0;
    state.counters["ms_to_first_paint"] = dMean;
    if (bBaseline)
        g_dBaselineMs = dMean;
    else if (g_dBaselineMs > 0)
        state.counters["ratio_to_empty_window"] = dMean / g_dBaselineMs;
}

void BM_EmptyMainWindow(benchmark::State& state) {
    Measure(state, {g_strSelf, "--empty-window"}, true);
}
BENCHMARK(BM_EmptyMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TeacherProgram50Classrooms(benchmark::State& state) {
    Measure(state, {ORLUNE_TEACHER_PROGRAM, "--report-first-paint"}, false);
}
BENCHMARK(BM_TeacherProgram50Classrooms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A home with analytics off and 50 classrooms, the first the default, made
// by the application's own hub over the real core.
bool PrepareHome(const std::filesystem::path& home) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    std::filesystem::create_directories(home / ".config/zelto");
    COrlunePlistDictionary dict;
    dict.SetBool(orlune::CTeacherPreferences::kAnalyticsDisabled, true);
    std::ofstream(orlune::CTeacherPreferences::DefaultPath(), std::ios::binary) << dict.ToXml();

    orlune::TeacherClassroomManager::CDependencies deps;
    deps.coreFactory = [](const std::shared_ptr<ITeacherDataRequest>& spData,
                          const std::shared_ptr<ITeacherClassroomEvents>& spEvents,
                          orlune::ClassroomManagerType eType) {
        orlune::CTeacherCore core;
        core.spTeacherManager = CreateTeacherManager(spData, spEvents, eType, core.spClassroomManager,
                                                     core.spFeatureManager, core.spDiscoveryManager);
        return core;
    };
    deps.spPreferences = std::make_shared<orlune::CTeacherPreferences>(orlune::CTeacherPreferences::DefaultPath());
    deps.buildInfo = orlune::CTeacherBuildInfo::FromBuild();
    auto spHub = orlune::TeacherClassroomManager::Create(deps);
    bool bOk = true;
    for (int n = 0; n < kClassrooms && bOk; ++n) {
        bOk = !spHub
                   ->newClassroom(QStringLiteral("Classroom %1").arg(n, 2, 10, QLatin1Char('0')), false, {}, {}, n == 0,
                                  false, true)
                   .isEmpty();
    }
    spHub->uninit();
    return bOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--empty-window")
        return RunEmptyWindow(argc, argv);
    g_strSelf = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    orlune::test::XvfbServer server;
    if (!server.Start("1920x1080x24", 30000)) {
        std::fprintf(stderr, "bench_teacher_startup needs Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const auto home = orlune::test::MakeTempFolder("orlune-bench-teacher-");
    {
        QApplication app(argc, argv);
        if (home.empty() || !PrepareHome(home)) {
            std::fprintf(stderr, "bench_teacher_startup: the classrooms could not be stored\n");
            return 1;
        }
        CBenchSummary::Get().RecordCounters(
            "first_paint", {"the teacher program's first paint with 50 classrooms", "BM_TeacherProgram50Classrooms",
                            "ms_to_first_paint", "an empty main window the same way", "", "ratio_to_empty_window", "ms",
                            CBenchSummary::Aim::eNone, 0, false});
        CBenchSummary::RunSpecified();
    }
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    CBenchSummary::Get().Print("bench_teacher_startup");
    return 0;
}
