#include "scripting/TeacherScriptingCommands.h"

#include <functional>
#include <utility>

#include "OrluneLogger.h"
#include "scripting/TeacherScriptController.h"

namespace orlune {

namespace {

using Argument = std::optional<QString>;
using Operation = std::function<QVariant(TeacherScriptController&, const Argument&)>;

template <bool (TeacherScriptController::*Method)()>
QVariant Plain(TeacherScriptController& controller, const Argument&) {
    return (controller.*Method)();
}

template <bool (TeacherScriptController::*Method)(const Argument&)>
QVariant WithArgument(TeacherScriptController& controller, const Argument& strArgument) {
    return (controller.*Method)(strArgument);
}

QVariant Displays(TeacherScriptController& controller, const Argument&) {
    return controller.getNumberOfDisplays();
}

// Looked up in this order; the first matching code runs.
const std::pair<const char*, Operation> kCommands[] = {
    {"CLON", WithArgument<&TeacherScriptController::onStartClass>},
    {"CLOF", Plain<&TeacherScriptController::onStopClass>},
    {"DEFS", WithArgument<&TeacherScriptController::onStartDemoFullScreen>},
    {"DEWN", WithArgument<&TeacherScriptController::onStartDemoWindowed>},
    {"DEOF", Plain<&TeacherScriptController::onStopDemo>},
    {"ATON", Plain<&TeacherScriptController::onStartAttention>},
    {"ATOF", Plain<&TeacherScriptController::onStopAttention>},
    {"LWON", Plain<&TeacherScriptController::onStartLockWeb>},
    {"LWOF", Plain<&TeacherScriptController::onStopLockWeb>},
    {"LVON", Plain<&TeacherScriptController::onStartLiveView>},
    {"LVOF", Plain<&TeacherScriptController::onStopLiveView>},
    {"ALOF", Plain<&TeacherScriptController::onStopAll>},
    {"isD ", Plain<&TeacherScriptController::isDemoStarted>},
    {"isDW", Plain<&TeacherScriptController::isDemoWindowedStarted>},
    {"isDF", Plain<&TeacherScriptController::isDemoFullScreenStarted>},
    {"isAT", Plain<&TeacherScriptController::isAttentionStarted>},
    {"isLW", Plain<&TeacherScriptController::isLockWebStarted>},
    {"isLV", Plain<&TeacherScriptController::isLiveViewStarted>},
    {"SELI", WithArgument<&TeacherScriptController::selectStudentsByIndexes>},
    {"SELA", Plain<&TeacherScriptController::selectAllStudents>},
    {"DSEL", Plain<&TeacherScriptController::deselectAllStudents>},
    {"DISP", Displays},
};

}  // namespace

QVariant TeacherScriptingCommands::performDefaultImplementation(TeacherScriptController* pController,
                                                                const QString& strCode, const Argument& strArgument) {
    if (pController == nullptr) {
        LogError("TeacherScriptingCommands performDefaultImplementation - invalid script controller");
        return {};
    }
    // A code is exactly four bytes; "isD" or "CLONX" name no command.
    const QByteArray code = strCode.toUtf8();
    for (const auto& [pszCode, operation] : kCommands) {
        if (code == pszCode)
            return operation(*pController, strArgument);
    }
    return QStringLiteral("Test");
}

}  // namespace orlune
