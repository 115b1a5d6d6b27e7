#pragma once

// Test helpers for the student application's shell: a temporary folder with
// the user's preferences and the machine file, and a delegate made on them
// with a scripted core, recording feature controls and no tray, logind or
// file logging unless a test asks for them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "hub/HubFakes.h"
#include "OrluneLogCapture.h"
#include "settings/OrluneMachineFile.h"
#include "queue/OrluneNotificationCenter.h"
#include "app/StudentAppDelegate.h"

class CAppFixture {
public:
    CAppFixture() : m_folder(orlune::test::MakeTempFolder("orlune-app-")) {}
    ~CAppFixture() {
        m_pDelegate.reset();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::string UserPath() const { return (m_folder / "user.plist").string(); }
    std::string MachinePath() const { return (m_folder / "machine.plist").string(); }

    // Writes the machine file: StartupType when given, AllowOpenEnrollment when given.
    void WriteMachineFile(std::optional<int> nType, std::optional<bool> bOpenEnrollment = std::nullopt) const {
        COrlunePlistDictionary dict;
        if (nType) {
            dict.SetUnsigned("StartupType", static_cast<std::uint64_t>(*nType));
        }
        if (bOpenEnrollment) {
            dict.SetBool("AllowOpenEnrollment", *bOpenEnrollment);
        }
        COrluneMachineFile::Save(MachinePath(), dict);
    }

    orlune::CStudentAppSetup Setup() {
        orlune::CStudentAppSetup setup;
        setup.strUserPreferencesPath = UserPath();
        setup.strMachinePath = MachinePath();
        setup.strLogFolder = (m_folder / "log").string();
        setup.bFileLogging = false;
        setup.bTrayIcon = false;
        setup.bFollowPower = false;
        setup.hubSetup.spCenter = m_spCenter;
        setup.hubSetup.spControls = std::make_shared<CRecordingControls>(m_spJournal);
        setup.hubSetup.createStudentManager = [this](const auto&, const auto&, auto, auto&) {
            m_spCore = std::make_shared<CScriptedStudentManager>(m_spJournal);
            return m_spCore;
        };
        setup.quitApplication = [this] { ++m_nQuits; };
        return setup;
    }

    // init and both launch steps.
    orlune::CStudentAppDelegate& Launch(orlune::CStudentAppSetup setup) {
        m_pDelegate = std::make_unique<orlune::CStudentAppDelegate>(std::move(setup));
        m_pDelegate->init();
        m_pDelegate->applicationWillFinishLaunching();
        m_pDelegate->applicationDidFinishLaunching();
        return *m_pDelegate;
    }
    orlune::CStudentAppDelegate& Launch() { return Launch(Setup()); }

    std::filesystem::path m_folder;
    std::shared_ptr<CJournal> m_spJournal = std::make_shared<CJournal>();
    std::shared_ptr<orlune::COrluneNotificationCenter> m_spCenter = orlune::COrluneNotificationCenter::Create();
    std::shared_ptr<CScriptedStudentManager> m_spCore;
    std::unique_ptr<orlune::CStudentAppDelegate> m_pDelegate;
    int m_nQuits = 0;
};
