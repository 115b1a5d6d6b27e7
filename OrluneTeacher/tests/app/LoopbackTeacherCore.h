#pragma once

#include <chrono>
#include <memory>

#include "app/TeacherAppDelegate.h"
#include "hub/TeacherClassroomManager.h"
#include "app/TeacherData.h"
#include "TeacherManager.h"
#include "app/TeacherPreferences.h"

// The real teacher core for the program's tests; its usage hits go to a
// loopback port where nothing listens. The test links the teacher core.
inline orlune::CTeacherCore MakeLoopbackTeacherCore(const std::shared_ptr<ITeacherDataRequest>& spData,
                                                    const std::shared_ptr<ITeacherClassroomEvents>& spEvents,
                                                    orlune::ClassroomManagerType eType) {
    CTeacherManagerSettings settings;
    settings.tracker.m_strServerUri = "https://127.0.0.1:9";
    settings.tracker.m_requestTimeout = std::chrono::seconds(2);
    settings.tracker.m_shutdownWait = std::chrono::seconds(2);
    orlune::CTeacherCore core;
    core.spTeacherManager = CreateTeacherManager(spData, spEvents, eType, core.spClassroomManager,
                                                 core.spFeatureManager, core.spDiscoveryManager, settings);
    return core;
}

// The start-up the program makes, windows shown, with the core above and the
// preferences in the user's home; no log file. The test adds its own hooks.
inline orlune::TeacherAppDelegate::CSettings MakeLoopbackTeacherSettings() {
    orlune::TeacherAppDelegate::CSettings settings;
    settings.hub.coreFactory = MakeLoopbackTeacherCore;
    settings.hub.spPreferences =
        std::make_shared<orlune::CTeacherPreferences>(orlune::CTeacherPreferences::DefaultPath());
    settings.hub.buildInfo = orlune::CTeacherBuildInfo::FromBuild();
    settings.bFileLogging = false;
    settings.windows.bEnabled = true;
    return settings;
}
