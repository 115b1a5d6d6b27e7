#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace {

// The program itself, as an administrator runs it over SSH or on a text
// console, with nothing but the given variables (and the sanitizers' own).
struct CRun {
    int nExit = -1;
    bool bCrashed = false;
    std::string strOut;
    std::string strErr;
};

CRun RunOptions(const QStringList& args, const std::vector<std::pair<QString, QString>>& vars) {
    QProcessEnvironment environment;
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const char* pszName : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (inherited.contains(QString::fromLatin1(pszName))) {
            environment.insert(QString::fromLatin1(pszName), inherited.value(QString::fromLatin1(pszName)));
        }
    }
    for (const auto& [strName, strValue] : vars) {
        environment.insert(strName, strValue);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORLUNE_STUDENT_OPTIONS), args);
    CRun run;
    // The watchdog: a page that opened after all would wait for a click.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.bCrashed = process.exitStatus() == QProcess::CrashExit;
    run.nExit = process.exitCode();
    run.strOut = process.readAllStandardOutput().toStdString();
    run.strErr = process.readAllStandardError().toStdString();
    return run;
}

// A display number nobody serves here.
QString UnservedDisplay() {
    for (int n = 4731;; ++n) {
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0) {
            return QStringLiteral(":%1").arg(n);
        }
    }
}

struct CNoDisplayCase {
    const char* pszName;
    std::vector<std::pair<QString, QString>> vars;
    // Whether the page asks Qt for a display at all: with no display named,
    // it answers before Qt says anything of its platforms.
    bool bAsksQt;
};

}  // namespace

TEST(OptionsProgramTest, WithoutADisplayThePageSaysWhatToDoInsteadAndExitsWithTwo) {
    const CNoDisplayCase kCases[] = {
        {"empty environment", {}, false},
        {"a display nobody serves", {{QStringLiteral("DISPLAY"), UnservedDisplay()}}, true},
    };
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        const CRun run = RunOptions({}, testCase.vars);
        EXPECT_FALSE(run.bCrashed) << run.strErr;
        EXPECT_EQ(run.nExit, 2) << run.strErr;
        EXPECT_EQ(run.strOut, "");
        for (const char* pszPart : {"needs a display", "--startup-type 0|1|2", "--allow-open-enrollment yes|no",
                                    "--print", "dpkg-reconfigure orlune-student"}) {
            EXPECT_NE(run.strErr.find(pszPart), std::string::npos) << pszPart << " missing in:\n" << run.strErr;
        }
        if (!testCase.bAsksQt) {
            for (const char* pszQt : {"qt.qpa", "platform plugin", "xcb"}) {
                EXPECT_EQ(run.strErr.find(pszQt), std::string::npos) << pszQt << " in:\n" << run.strErr;
            }
        }
    }
}

// The command-line form never needs a display.
TEST(OptionsProgramTest, TheCommandLineFormRunsWithoutADisplay) {
    const CRun run = RunOptions({QStringLiteral("--bogus")}, {});
    EXPECT_FALSE(run.bCrashed);
    EXPECT_EQ(run.nExit, 2);
    EXPECT_NE(run.strErr.find("usage: orlune-student-options"), std::string::npos) << run.strErr;
    EXPECT_EQ(run.strErr.find("needs a display"), std::string::npos) << run.strErr;
}
