// The teacher's classroom files: loading a folder of 200 classrooms of 40
// students each (start-up), and saving one classroom of 40 students (every
// change), next to their physical limits: reading the same bytes with plain
// reads, and writing them with a plain write, flush and rename.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSummary.h"
#include "IOrluneEntityInfo.h"
#include "OrluneGuid.h"
#include "OrluneStringHelpers.h"
#include "OrluneXmlStorage.h"
#include "RepositoryClassroomLocal.h"
#include "RepositoryLocalStorageManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClassrooms = 200;
constexpr int kStudents = 40;

std::string NewId() {
    return COrluneGuid(COrluneGuid::CreateGuid()).ToString();
}

std::shared_ptr<IOrluneEntityClassroom> MakeClassroom(const IOrluneClassroomManager& manager, int nNumber) {
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    manager.CreateClassroom(spClassroom);
    spClassroom->SetName(u"Classroom " + orlune::utf8_To_q_string(std::to_string(nNumber)));
    spClassroom->SetDescription(u"Year 9, physics");
    spClassroom->SetPassword(u"s\u00e9same");
    for (int i = 0; i < kStudents; ++i) {
        std::shared_ptr<IOrluneEntityUser> spUser;
        manager.CreateUser(spUser);
        spUser->SetId(NewId());
        spUser->SetPersistent(true);
        spUser->SetNickname(u"Student " + orlune::utf8_To_q_string(std::to_string(i)));
        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
        spInfo->SetMachineName(u"Lab PC " + orlune::utf8_To_q_string(std::to_string(i)));
        spInfo->SetIPAddress(0x0A00000Au + (static_cast<std::uint32_t>(i) << 24));
        spInfo->SetMACAddress(0x5E4D3C2B1A00ull + static_cast<std::uint64_t>(i));
        spInfo->SetMachineId(NewId());
        spClassroom->AddUser(spUser);
    }
    return spClassroom;
}

// A private folder, removed with its files at the end.
class CBenchFolder {
public:
    CBenchFolder() {
        std::string strTemplate = (fs::temp_directory_path() / "orlune-bench-classrooms-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) != nullptr) {
            m_strPath = strTemplate + "/";
        }
    }
    ~CBenchFolder() {
        std::error_code ec;
        fs::remove_all(m_strPath, ec);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;
    const std::string& Path() const { return m_strPath; }
    orlune::q_string Folder() const { return orlune::utf8_To_q_string(m_strPath); }

private:
    std::string m_strPath;
};

std::int64_t FolderBytes(const std::string& strFolder) {
    std::int64_t nBytes = 0;
    for (const auto& entry : fs::directory_iterator(strFolder)) {
        nBytes += static_cast<std::int64_t>(entry.file_size());
    }
    return nBytes;
}

// The folder of 200 classroom files, written once for all benchmarks.
const CBenchFolder& FullFolder() {
    static const CBenchFolder folder;
    static const bool bWritten = [] {
        CRepositoryLocalStorageManager manager;
        if (folder.Path().empty() || !manager.InitializeStorage(folder.Folder(), u"", orlune::eStorageXml)) {
            return false;
        }
        for (int n = 0; n < kClassrooms; ++n) {
            if (!manager.AddClassroom(MakeClassroom(manager, n))) {
                return false;
            }
        }
        return true;
    }();
    (void)bWritten;
    return folder;
}

void BM_LoadClassroomFolder(benchmark::State& state) {
    const CBenchFolder& folder = FullFolder();
    const std::int64_t nBytes = FolderBytes(folder.Path());
    for (auto _ : state) {
        CRepositoryLocalStorageManager manager;
        std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecClassrooms;
        if (!manager.InitializeStorage(folder.Folder(), u"", orlune::eStorageXml) ||
            !manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms) ||
            vecClassrooms.size() != kClassrooms) {
            state.SkipWithError("loading the folder failed");
            break;
        }
        benchmark::DoNotOptimize(vecClassrooms.data());
    }
    state.SetBytesProcessed(state.iterations() * nBytes);
    state.SetItemsProcessed(state.iterations() * kClassrooms);
    state.counters["folder_bytes"] = static_cast<double>(nBytes);
}
BENCHMARK(BM_LoadClassroomFolder)->Unit(benchmark::kMillisecond);

// The limit of loading: reading the same files' bytes and nothing else.
void BM_ReadFolderBytes(benchmark::State& state) {
    const CBenchFolder& folder = FullFolder();
    const std::int64_t nBytes = FolderBytes(folder.Path());
    for (auto _ : state) {
        std::int64_t nRead = 0;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            nRead += static_cast<std::int64_t>(strText.size());
            benchmark::DoNotOptimize(strText.data());
        }
        if (nRead != nBytes) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * nBytes);
}
BENCHMARK(BM_ReadFolderBytes)->Unit(benchmark::kMillisecond);

// The CPU part of a save: the classroom into the XML text, no file.
void BM_ClassroomToText(benchmark::State& state) {
    CRepositoryLocalStorageManager manager;
    auto spRecord = std::dynamic_pointer_cast<CRepositoryClassroomLocal>(MakeClassroom(manager, 0));
    std::int64_t nBytes = 0;
    for (auto _ : state) {
        auto spStorage = std::make_shared<COrluneXmlStorage>();
        std::string strText;
        if (!spRecord->Save(spStorage) || !spStorage->SerializeToString(strText)) {
            state.SkipWithError("save failed");
            break;
        }
        nBytes = static_cast<std::int64_t>(strText.size());
        benchmark::DoNotOptimize(strText.data());
    }
    state.SetBytesProcessed(state.iterations() * nBytes);
}
BENCHMARK(BM_ClassroomToText);

// A changed classroom saved: backup copy, new file flushed and renamed over.
void BM_SaveClassroom(benchmark::State& state) {
    CBenchFolder folder;
    CRepositoryLocalStorageManager manager;
    if (!manager.InitializeStorage(folder.Folder(), u"", orlune::eStorageXml)) {
        state.SkipWithError("no folder");
        return;
    }
    auto spClassroom = MakeClassroom(manager, 0);
    if (!manager.AddClassroom(spClassroom)) {
        state.SkipWithError("first save failed");
        return;
    }
    const std::int64_t nBytes = FolderBytes(folder.Path());
    for (auto _ : state) {
        if (!manager.UpdateClassroom(spClassroom)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * nBytes);
    state.counters["file_bytes"] = static_cast<double>(nBytes);
}
BENCHMARK(BM_SaveClassroom)->Unit(benchmark::kMicrosecond);

// The limit of saving: the same number of bytes written, flushed and
// renamed over the file, without a backup copy or any formatting.
void BM_WriteFlushRenameBytes(benchmark::State& state) {
    CBenchFolder folder;
    CRepositoryLocalStorageManager manager;
    auto spRecord = std::dynamic_pointer_cast<CRepositoryClassroomLocal>(MakeClassroom(manager, 0));
    auto spStorage = std::make_shared<COrluneXmlStorage>();
    std::string strText;
    spRecord->Save(spStorage);
    spStorage->SerializeToString(strText);
    const std::string strPath = folder.Path() + "classroom.xml";
    const std::string strTemp = strPath + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool bOk = fd >= 0 &&
                         ::write(fd, strText.data(), strText.size()) == static_cast<ssize_t>(strText.size()) &&
                         ::fsync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!bOk || std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strText.size()));
}
BENCHMARK(BM_WriteFlushRenameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    summary.RecordTimes("load_folder", "loading the classroom folder", "BM_LoadClassroomFolder",
                        "plain reads of the same bytes", "BM_ReadFolderBytes", Aim::eNone, 0);
    summary.RecordTimes("save_classroom", "saving one classroom", "BM_SaveClassroom",
                        "a plain write, flush and rename of the same bytes", "BM_WriteFlushRenameBytes", Aim::eNone, 0);
    return CBenchSummary::RunAndPrint(argc, argv, "bench_repository", "the teacher's classroom files");
}
