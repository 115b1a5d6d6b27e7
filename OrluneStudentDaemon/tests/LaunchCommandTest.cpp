#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "processes/AppManager.h"
#include "CLogindPowerControl.h"
#include "CStudentDaemonService.h"
#include "CommandHandler.h"

namespace {

class CRecordingPower : public IPowerControl {
public:
    bool PowerOff() override {
        calls.push_back("PowerOff");
        return true;
    }
    bool Reboot() override {
        calls.push_back("Reboot");
        return true;
    }
    bool TerminateSession(const std::string& strSessionId) override {
        calls.push_back("TerminateSession " + strSessionId);
        return true;
    }
    std::optional<std::vector<std::string>> GetRequiredActions(bool, uid_t) override { return std::nullopt; }
    std::vector<std::string> calls;
};

}  // namespace

TEST(LaunchCommandTest, UserNameFillsTheVectorAndStrangeNamesRunNothing) {
    AppManager::ResetSettings();
    EXPECT_EQ(AppManager::BuildLaunchCommand("root"),
              (std::vector<std::string>{"/usr/bin/systemctl", "--user", "--machine=root@.host", "start",
                                        "orlune-student.service"}));
    for (const char* pszName : {"", "no-such-user-here", "root; reboot", "-root", "../root", "ro ot", "root\n"}) {
        EXPECT_TRUE(AppManager::BuildLaunchCommand(pszName).empty()) << '"' << pszName << '"';
    }
    AppManager::SetLaunchCommand({"/bin/launcher", "{user}", "x{user}y{user}"});
    EXPECT_EQ(AppManager::BuildLaunchCommand("root"),
              (std::vector<std::string>{"/bin/launcher", "root", "xrootyroot"}));
    AppManager::ResetSettings();
}

TEST(LaunchCommandTest, ControlTakesExactlyZeroOneTwo) {
    const struct {
        const char* pszValue;
        std::optional<int> expected;
    } kCases[] = {{"0", 0},
                  {"1", 1},
                  {"2", 2},
                  {"x", std::nullopt},
                  {"", std::nullopt},
                  {"3", std::nullopt},
                  {"01", std::nullopt},
                  {" 1", std::nullopt},
                  {"-1", std::nullopt},
                  {"2x", std::nullopt}};
    for (const auto& testCase : kCases) {
        EXPECT_EQ(CStudentDaemonService::ParseControl(testCase.pszValue), testCase.expected) << testCase.pszValue;
    }
}

TEST(LaunchCommandTest, PowerCommandsAndLogOffWithNobodyAtTheConsole) {
    CRecordingPower power;
    const CConsoleUser user{"pupil", 1000, "c7", ":0"};
    CommandHandler::ProcessCommand(0, power, user);
    CommandHandler::ProcessCommand(1, power, user);
    CommandHandler::ProcessCommand(2, power, user);
    CommandHandler::ProcessCommand(2, power, std::nullopt);
    CommandHandler::ProcessCommand(3, power, user);
    CommandHandler::ProcessCommand(-1, power, user);
    EXPECT_EQ(power.calls, (std::vector<std::string>{"PowerOff", "Reboot", "TerminateSession c7"}));
}

// The actions logind would ask polkit about for uid 1000.
TEST(LaunchCommandTest, PowerActionsAreTheOnesLogindWouldRequireOfTheUser) {
    using CSession = CLogindPowerControl::CSession;
    using CInhibitor = CLogindPowerControl::CInhibitor;
    const std::string kOff = "org.freedesktop.login1.power-off";
    const struct {
        const char* pszName;
        std::vector<CSession> sessions;
        std::vector<CInhibitor> inhibitors;
        std::vector<std::string> expected;
    } kCases[] = {
        {"alone", {{1000, "user"}}, {}, {kOff}},
        {"another user's session", {{1000, "user"}, {1001, "user"}}, {}, {kOff + "-multiple-sessions"}},
        {"a greeter and a background session", {{1000, "user"}, {0, "greeter"}, {1001, "background"}}, {}, {kOff}},
        {"own block inhibitor", {}, {{"shutdown", "block", 1000}}, {kOff}},
        {"another user's block inhibitor", {}, {{"sleep:shutdown", "block", 1001}}, {kOff + "-ignore-inhibit"}},
        {"another user's delay inhibitor", {}, {{"shutdown", "delay", 1001}}, {kOff}},
        {"a block inhibitor of sleep", {}, {{"sleep:idle", "block", 1001}}, {kOff}},
        {"both", {{1001, "user"}}, {{"shutdown", "block", 0}}, {kOff + "-multiple-sessions", kOff + "-ignore-inhibit"}},
    };
    for (const auto& testCase : kCases) {
        EXPECT_EQ(CLogindPowerControl::ChooseActions(false, 1000, testCase.sessions, testCase.inhibitors),
                  testCase.expected)
            << testCase.pszName;
    }
    EXPECT_EQ(CLogindPowerControl::ChooseActions(true, 1000, {{1001, "user"}}, {}),
              std::vector<std::string>{"org.freedesktop.login1.reboot-multiple-sessions"});
}
