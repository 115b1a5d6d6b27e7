#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "processes/AppManager.h"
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
    const CConsoleUser user{"pupil", 1000, "c7"};
    CommandHandler::ProcessCommand(0, power, user);
    CommandHandler::ProcessCommand(1, power, user);
    CommandHandler::ProcessCommand(2, power, user);
    CommandHandler::ProcessCommand(2, power, std::nullopt);
    CommandHandler::ProcessCommand(3, power, user);
    CommandHandler::ProcessCommand(-1, power, user);
    EXPECT_EQ(power.calls, (std::vector<std::string>{"PowerOff", "Reboot", "TerminateSession c7"}));
}
