#include "OrluneFeatureBase.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageFactory.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "TeacherController.h"
#include "TeacherLogText.h"

// What goes out to the students while a classroom runs: feature commands,
// application data and the thumbnail size, all through the connector.

namespace {

using orlune::teacher::ControllerText;

}  // namespace

bool CTeacherController::CanForward(const char* operation, const char* noConnector) const {
    if (!m_bStarted.load()) {
        orlune::LogWarning(ControllerText(operation, "controller is not started."));
        return false;
    }
    if (m_eClassroomState.load() != orlune::eStarted) {
        orlune::LogWarning(ControllerText(operation, "classroom is not started") + GetClassroomState());
        return false;
    }
    if (!m_spClassConnectorManager) {
        orlune::LogError(ControllerText(operation, noConnector));
        return false;
    }
    return true;
}

bool CTeacherController::StartCommand(const std::shared_ptr<IOrluneFeature>& feature, const Students& students) {
    return ORLUNE_GUARDED(false, [&] {
        if (!CanForward("StartCommand", "no m_spClassConnectorManager for command.")) {
            return false;
        }
        const auto base = std::dynamic_pointer_cast<COrluneFeatureBase>(feature);
        if (!base) {
            orlune::LogError(ControllerText("StartCommand", "invalid feature base object."));
            return false;
        }
        std::shared_ptr<COrluneMessageBase> command;
        if (!base->GetCommandMessage(command) || !command) {
            orlune::LogError(ControllerText("StartCommand", "invalid command message object."));
            return false;
        }
        return m_spClassConnectorManager->StartCommand(feature->GetType(), students, command);
    });
}

bool CTeacherController::StopCommand(const std::shared_ptr<IOrluneFeature>& feature) {
    return ORLUNE_GUARDED(false, [&] {
        if (!CanForward("StopCommand", "no m_spClassConnectorManager for command.")) {
            return false;
        }
        Students students;
        if (!feature || !feature->GetUsers(students) || students.empty()) {
            orlune::LogError(ControllerText("StopCommand", "invalid selection."));
            return false;
        }
        return m_spClassConnectorManager->StopCommand(feature->GetType(), students);
    });
}

bool CTeacherController::SendData(Students students, std::uint16_t type, const void* data, std::uint32_t size) {
    return ORLUNE_GUARDED(false, [&] {
        if (!CanForward("SendData", "no m_spClassConnectorManager for command.")) {
            return false;
        }
        const auto container = std::dynamic_pointer_cast<COrluneMessageDataContainer>(
            COrluneMessageFactory::CreateMessage(orlune::eDataContainer));
        if (!container) {
            orlune::LogError(ControllerText("SendData", "can't create data container."));
            return false;
        }
        container->SetType(type);
        // No bytes (size 0 or no pointer) still sends the type alone.
        container->SetData(size, data);
        return m_spClassConnectorManager->SendData(std::move(students), container);
    });
}

bool CTeacherController::SetThumbnailSize(int width, int height) {
    return ORLUNE_GUARDED(false, [&] {
        if (!CanForward("SetThumbnailSize", "no m_spClassConnectorManager.")) {
            return false;
        }
        m_spClassConnectorManager->SetThumbnailSize(width, height);
        return true;
    });
}
