// How the daemon tells the student application's processes from others:
// look-alikes that differ from the application in one way only, each run in
// the test's own mount namespace (a private one, made for the test), which
// the lookup accepts, so that the one difference alone must refuse them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "OrluneChildProcess.h"
#include "OrluneLogCapture.h"
#include "OrluneQtTestLoop.h"
#include "processes/ProcessHandler.h"

// A namespace of its own: the suite's sources are compiled in batches.
namespace recognition {

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

// The calling (main) thread, and every process it starts, in a mount
// namespace of their own whose mounts reach nowhere else; the former
// namespace and working folder again at the end.
class CPrivateMounts {
public:
    CPrivateMounts() {
        m_nFormer = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        m_nFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_nFormer < 0 || m_nFolder < 0 || ::unshare(CLONE_NEWNS) != 0) {
            return;
        }
        m_bEntered = true;
        m_bPrivate = ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    ~CPrivateMounts() {
        if (m_bEntered) {
            ::setns(m_nFormer, CLONE_NEWNS);
            ::fchdir(m_nFolder);
        }
        if (m_nFormer >= 0) {
            ::close(m_nFormer);
        }
        if (m_nFolder >= 0) {
            ::close(m_nFolder);
        }
    }
    CPrivateMounts(const CPrivateMounts&) = delete;
    CPrivateMounts& operator=(const CPrivateMounts&) = delete;
    bool IsSet() const { return m_bEntered && m_bPrivate; }

private:
    int m_nFormer = -1;
    int m_nFolder = -1;
    bool m_bEntered = false;
    bool m_bPrivate = false;
};

// Runs a shell script as root with $1 the application's folder and $2 a
// spare folder; true when it ended well.
bool RunScript(const std::string& strScript, const std::string& strFolder, const std::string& strSpare) {
    if (strScript.empty()) {
        return true;
    }
    CChildProcess script;
    return script.Start({"/bin/sh", "-ec", strScript, "sh", strFolder, strSpare}) && script.Wait(60s) == 0;
}

struct CCase {
    const char* pszName;
    // Before the start, and once it has started.
    const char* pszBefore;
    const char* pszAfter;
    // The file started, in the application's folder.
    const char* pszStarted;
    // What /proc/<pid>/exe reads once both ran, after the folder.
    const char* pszLink;
    // Looked up as a copy of a former (replaced) file of the application.
    bool bFormer;
    bool bTaken;
};

const char* const kApp = "/orlune-student";

const CCase kCases[] = {
    {"the installed file", "cp /bin/sleep \"$1/orlune-student\"", "", kApp, kApp, false, true},
    {"a file whose path another file covers since it started: only its device and inode differ",
     "cp /bin/sleep \"$1/orlune-student\"", "mount -t tmpfs tmpfs \"$1\" && cp /bin/sleep \"$1/orlune-student\"", kApp,
     kApp, false, false},
    {"the installed file under a name of its own (a hard link): only its link's text differs",
     "cp /bin/sleep \"$1/orlune-student\" && ln \"$1/orlune-student\" \"$1/orlune-studen\"", "", "/orlune-studen",
     "/orlune-studen", false, false},
    {"the former file, replaced in its folder", "cp /bin/sleep \"$1/orlune-student\"",
     "cp /bin/sleep \"$1/new\" && mv \"$1/new\" \"$1/orlune-student\"", kApp, "/orlune-student (deleted)", true, true},
    {"a deleted file of another file system, its folder covered since by the installed one: only its device differs",
     "cp /bin/sleep \"$1/orlune-student\" && mount --bind \"$1\" \"$2\" && mount -t tmpfs tmpfs \"$1\" && "
     "cp /bin/sleep \"$1/orlune-student\"",
     "rm \"$1/orlune-student\" && mount --bind \"$2\" \"$1\"", kApp, "/orlune-student (deleted)", true, false},
};

TEST(ApplicationRecognitionTest, EachCheckAloneRefusesTheLookAlikeThatPassesTheOthers) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to mount";
    }
    const std::filesystem::path root = orlune::test::MakeTempFolder("orlune-recognition-");
    ASSERT_FALSE(root.empty());
    {
        CPrivateMounts mounts;
        if (!mounts.IsSet()) {
            GTEST_SKIP() << "no mount namespace of its own here";
        }
        int nCase = 0;
        for (const CCase& c : kCases) {
            SCOPED_TRACE(c.pszName);
            const std::filesystem::path folder = root / std::to_string(++nCase) / "app";
            const std::filesystem::path spare = root / std::to_string(nCase) / "spare";
            std::filesystem::create_directories(folder);
            std::filesystem::create_directories(spare);
            const std::string strApp = folder.string() + kApp;
            ASSERT_TRUE(RunScript(c.pszBefore, folder.string(), spare.string()));
            CChildProcess program;
            ASSERT_TRUE(program.Start({folder.string() + c.pszStarted, "600"}));
            const std::string strExe = "/proc/" + std::to_string(program.GetPid()) + "/exe";
            const auto reads = [&](const std::string& strLink) {
                return RunMainLoopUntil([&] {
                    std::error_code ec;
                    return std::filesystem::read_symlink(strExe, ec).string() == strLink;
                });
            };
            ASSERT_TRUE(reads(folder.string() + c.pszStarted));
            ASSERT_TRUE(RunScript(c.pszAfter, folder.string(), spare.string()));
            ASSERT_TRUE(reads(folder.string() + c.pszLink));

            const std::vector<pid_t> found =
                c.bFormer ? ProcessHandler::GetPidsOfReplaced(strApp) : ProcessHandler::GetPidsOf(strApp);
            EXPECT_EQ(std::count(found.begin(), found.end(), program.GetPid()), c.bTaken ? 1 : 0);
            if (!c.bFormer) {
                EXPECT_EQ(ProcessHandler::RunsExecutable(program.GetPid(), strApp), c.bTaken);
            } else {
                EXPECT_FALSE(ProcessHandler::RunsExecutable(program.GetPid(), strApp));
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace recognition
