#pragma once

#include <chrono>
#include <memory>

#include "TeacherClassroomManager.h"
#include "TeacherManager.h"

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
