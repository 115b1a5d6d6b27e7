#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "OrluneLogCapture.h"
#include "logging/OrluneSystemLog.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneTempFolderTest.h"

namespace {

const char* const kMachineFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>AllowOpenEnrollment</key>
	<true/>
	<key>Installed</key>
	<date>2026-01-02T03:04:05Z</date>
	<key>NetworkSettings</key>
	<string>proxy=10.0.0.1:8080</string>
	<key>Offset</key>
	<integer>-5</integer>
	<key>Ratio</key>
	<real>0.5</real>
	<key>Rooms</key>
	<array>
		<string>A</string>
		<dict>
			<key>Seats</key>
			<integer>30</integer>
		</dict>
	</array>
	<key>Secret</key>
	<data>AAEC/w==</data>
	<key>StartupType</key>
	<integer>2</integer>
</dict>
</plist>
)";

class MachineFileTest : public COrluneTempFolderTest {
protected:
    COrlunePlistDictionary LoadText(const std::string& strText) {
        WriteFile("machine.plist", strText);
        return COrluneMachineFile::Load(PathOf("machine.plist"));
    }
};

TEST_F(MachineFileTest, TypedValuesAreReadByType) {
    const auto dict = LoadText(kMachineFile);
    EXPECT_EQ(dict.Size(), 8u);
    EXPECT_EQ(dict.GetInteger("StartupType"), 2);
    EXPECT_EQ(dict.GetInteger("Offset"), -5);
    EXPECT_EQ(dict.GetBool("AllowOpenEnrollment"), true);
    EXPECT_EQ(dict.GetString("NetworkSettings"), "proxy=10.0.0.1:8080");
    // A value of another type is no value of the asked type.
    EXPECT_EQ(dict.GetInteger("NetworkSettings"), std::nullopt);
    EXPECT_EQ(dict.GetBool("StartupType"), std::nullopt);
    EXPECT_EQ(dict.GetString("Missing"), std::nullopt);
}

TEST_F(MachineFileTest, UnknownKeysAndTypesSurviveAWrite) {
    auto dict = LoadText(kMachineFile);
    dict.SetUnsigned("StartupType", 1);
    ASSERT_TRUE(COrluneMachineFile::Save(PathOf("machine.plist"), dict));
    const auto reread = COrluneMachineFile::Load(PathOf("machine.plist"));
    EXPECT_TRUE(reread.Equals(dict));
    EXPECT_EQ(reread.GetInteger("StartupType"), 1);
    // Everything else is as the first file had it.
    auto original = LoadText(kMachineFile);
    original.SetUnsigned("StartupType", 1);
    EXPECT_TRUE(reread.Equals(original));
    const std::string strXml = reread.ToXml();
    for (const char* szPart :
         {"<date>2026-01-02T03:04:05Z</date>", "AAEC/w==", "<real>0.5", "<key>Seats</key>", "<integer>-5</integer>"}) {
        EXPECT_NE(strXml.find(szPart), std::string::npos) << szPart;
    }
}

TEST_F(MachineFileTest, GarbageReadsAsEmptyWithAWarning) {
    const std::vector<std::string> cases = {
        "garbage",
        "",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>",
        std::string(kMachineFile).substr(0, 300),
        std::string("bplist00\xff\xff\xff\xff", 12),
        // Values that would hold a zero character.
        std::string("<plist><dict><key>NetworkSettings</key><string>a\0b</string></dict></plist>", 74),
        "<plist><dict><key>NetworkSettings</key><string>a&#0;b</string></dict></plist>",
        "<plist><dict><key>Net&#x000;work</key><string>ab</string></dict></plist>",
    };
    for (const std::string& strCase : cases) {
        COrluneLogCapture capture;
        const auto dict = LoadText(strCase);
        EXPECT_EQ(dict.Size(), 0u) << strCase;
        EXPECT_EQ(capture.CountContaining("WARNING", "COrluneMachineFile::Load - "), 1u) << strCase;
    }
}

TEST_F(MachineFileTest, MissingFileIsEmptyWithoutWarning) {
    COrluneLogCapture capture;
    EXPECT_EQ(COrluneMachineFile::Load(PathOf("absent.plist")).Size(), 0u);
    EXPECT_EQ(capture.Records().size(), 0u);
}

TEST_F(MachineFileTest, OversizedFileIsNotRead) {
    COrluneLogCapture capture;
    const std::string strBig = std::string(kMachineFile) + std::string(1024 * 1024, ' ');
    EXPECT_EQ(LoadText(strBig).Size(), 0u);
    EXPECT_EQ(capture.CountContaining("WARNING", "too large"), 1u);
}

TEST_F(MachineFileTest, AFailedWriteReportsFalseAndLeavesNothing) {
    COrluneLogCapture capture;
    COrlunePlistDictionary dict;
    dict.SetUnsigned("StartupType", 0);
    EXPECT_FALSE(COrluneMachineFile::Save(PathOf("no-such-folder/machine.plist"), dict));
    EXPECT_EQ(capture.CountContaining("ERROR", "COrluneMachineFile::Save - cannot write "), 1u);
    // A folder in the file's place: the temporary file is removed again.
    boost::filesystem::create_directories(m_folder / "taken.plist");
    EXPECT_FALSE(COrluneMachineFile::Save(PathOf("taken.plist"), dict));
    std::size_t nEntries = 0;
    for (auto it = boost::filesystem::directory_iterator(m_folder); it != boost::filesystem::directory_iterator();
         ++it) {
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 1u);
}

TEST_F(MachineFileTest, DefaultPathTakesThePrefix) {
    EXPECT_EQ(COrluneMachineFile::GetPath(), "/etc/orlune/com.zelto.orlune-student.plist");
    COrluneMachineFile::SetPathPrefix("/tmp/x");
    EXPECT_EQ(COrluneMachineFile::GetPath(), "/tmp/x/etc/orlune/com.zelto.orlune-student.plist");
    COrluneMachineFile::SetPathPrefix("");
}

TEST_F(MachineFileTest, AWriterKilledAtAnyPointLeavesTheOldOrTheNewFile) {
    const std::string strPath = PathOf("machine.plist");
    // Large enough that a write takes a while, so kills land inside writes.
    std::vector<COrlunePlistDictionary> vecVersions(3);
    for (std::size_t v = 0; v < vecVersions.size(); ++v) {
        for (int i = 0; i < 1500; ++i) {
            vecVersions[v].SetString("Key" + std::to_string(i), "version " + std::to_string(v));
        }
        vecVersions[v].SetUnsigned("StartupType", v);
    }
    // One write's duration, measured here, spreads the kills over every
    // step of a write: the kill comes a random part of it after the child
    // has begun.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(COrluneMachineFile::Save(strPath, vecVersions[0]));
    const auto writeTime = std::chrono::steady_clock::now() - start;
    std::mt19937 random(12345);
    for (int nRound = 0; nRound < 8; ++nRound) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            for (int n = 0;; ++n) {
                if (n == nRound % 3) {
                    const char cReady = 'r';
                    (void)!::write(fds[1], &cReady, 1);
                }
                COrluneMachineFile::Save(strPath, vecVersions[1 + n % 2]);
            }
        }
        ::close(fds[1]);
        char cReady = 0;
        ASSERT_EQ(::read(fds[0], &cReady, 1), 1);
        ::close(fds[0]);
        const auto killAt = std::chrono::steady_clock::now() + writeTime * (random() % 200) / 100;
        while (std::chrono::steady_clock::now() < killAt) {
        }
        ::kill(pid, SIGKILL);
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(nStatus));

        COrluneLogCapture capture;
        const auto dict = COrluneMachineFile::Load(strPath);
        EXPECT_EQ(capture.CountContaining("WARNING", ""), 0u) << "round " << nRound;
        const auto nType = dict.GetInteger("StartupType");
        ASSERT_TRUE(nType.has_value()) << "round " << nRound;
        ASSERT_LT(*nType, 3);
        EXPECT_TRUE(dict.Equals(vecVersions[static_cast<std::size_t>(*nType)])) << "round " << nRound;
    }
}

// Loads strPath on a thread under a watchdog: a load still waiting after
// 20 s is let go by opening the FIFO's other end, and fails the test.
std::size_t LoadWatched(const std::string& strPath, std::string& strProblem) {
    auto loaded = std::async(std::launch::async, [&] { return COrluneMachineFile::Load(strPath, strProblem).Size(); });
    if (loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << strPath << " was waited on";
        const int nFd = ::open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (nFd >= 0) {
            ::close(nFd);
        }
    }
    return loaded.get();
}

TEST_F(MachineFileTest, AFifoOrAFolderInTheFilesPlaceIsNoSettingsAndIsNeverWaitedOn) {
    ASSERT_EQ(::mkfifo(PathOf("fifo.plist").c_str(), 0600), 0);
    boost::filesystem::create_directories(m_folder / "folder.plist");
    boost::filesystem::create_symlink(m_folder / "fifo.plist", m_folder / "link-to-fifo.plist");
    for (const char* pszName : {"fifo.plist", "folder.plist", "link-to-fifo.plist"}) {
        COrluneLogCapture capture;
        std::string strProblem;
        EXPECT_EQ(LoadWatched(PathOf(pszName), strProblem), 0u) << pszName;
        EXPECT_EQ(strProblem, "it is not a regular file") << pszName;
        EXPECT_EQ(capture.CountContaining("WARNING", "is not a regular file"), 1u) << pszName;
    }
}

TEST_F(MachineFileTest, ALinkIsReadThroughToTheFileItLeadsTo) {
    boost::filesystem::create_directories(m_folder / "srv");
    WriteFile("srv/orlune.plist", kMachineFile);
    boost::filesystem::create_symlink(m_folder / "srv/orlune.plist", m_folder / "machine.plist");
    EXPECT_EQ(COrluneMachineFile::Load(PathOf("machine.plist")).GetInteger("StartupType"), 2);
}

// Only nothing or a regular file is replaced by a writer; anything else is
// left as it is, with a line in the log and in the system log.
TEST_F(MachineFileTest, OnlyARegularFileOrNothingMayBeReplaced) {
    std::vector<std::string> vecSystemLog;
    orlune::SetSystemLogSinkForTesting([&](const std::string& strLine) { vecSystemLog.push_back(strLine); });
    boost::filesystem::create_directories(m_folder / "srv");
    WriteFile("srv/orlune.plist", kMachineFile);
    WriteFile("file.plist", kMachineFile);
    boost::filesystem::create_symlink(m_folder / "srv/orlune.plist", m_folder / "link.plist");
    boost::filesystem::create_symlink(m_folder / "srv/absent.plist", m_folder / "dangling.plist");
    ASSERT_EQ(::mkfifo(PathOf("fifo.plist").c_str(), 0600), 0);
    boost::filesystem::create_directories(m_folder / "folder.plist");
    struct CCase {
        const char* pszName;
        bool bMay;
        std::string strSaid;  // a part of what is said
    };
    const CCase cases[] = {
        {"absent.plist", true, ""},
        {"file.plist", true, ""},
        {"link.plist", false,
         " is a symbolic link to " + PathOf("srv/orlune.plist") + ", so the file is kept elsewhere"},
        {"dangling.plist", false, " is a symbolic link to " + PathOf("srv/absent.plist")},
        {"fifo.plist", false, " is not a regular file (a FIFO): it is left as it is"},
        {"folder.plist", false, " is not a regular file (a folder)"},
    };
    for (const CCase& oneCase : cases) {
        vecSystemLog.clear();
        COrluneLogCapture capture;
        std::string strSaid = "not cleared";
        EXPECT_EQ(COrluneMachineFile::MayReplace(PathOf(oneCase.pszName), strSaid), oneCase.bMay) << oneCase.pszName;
        if (oneCase.bMay) {
            EXPECT_EQ(strSaid, "") << oneCase.pszName;
            EXPECT_TRUE(vecSystemLog.empty()) << oneCase.pszName;
            continue;
        }
        EXPECT_EQ(strSaid.rfind("The machine settings file " + PathOf(oneCase.pszName), 0), 0u) << strSaid;
        EXPECT_NE(strSaid.find(oneCase.strSaid), std::string::npos) << strSaid;
        EXPECT_EQ(vecSystemLog, std::vector<std::string>{strSaid}) << oneCase.pszName;
        EXPECT_EQ(capture.CountContaining("WARNING", strSaid), 1u) << oneCase.pszName;
    }
    orlune::SetSystemLogSinkForTesting(nullptr);
    EXPECT_TRUE(boost::filesystem::is_symlink(m_folder / "link.plist"));
    EXPECT_EQ(ReadFile("srv/orlune.plist"), kMachineFile);
}

}  // namespace
