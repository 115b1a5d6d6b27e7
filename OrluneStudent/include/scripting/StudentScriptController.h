#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

namespace orlune {

class COrluneNotificationCenter;
class COrluneObserverToken;
class CStudentMainWindowController;

// The states the script questions read: a feature runs when its state is 2.
struct CStudentFeatureStates {
    std::function<int()> demoState;
    std::function<std::int64_t()> demoOption;
    std::function<int()> attentionState;
    std::function<int()> lockWebState;
    std::function<int()> liveViewState;

    // The process's feature singletons.
    static CStudentFeatureStates FromSingletons();
};

// Answers the student application's script commands by their four-character
// codes: "CLCO" joins the first listed classroom of a teacher, "CLDC" leaves,
// and seven questions ("isCO", "isDW", "isDF", "isD ", "isAT", "isLW",
// "isLV") answer a bool. Joining and leaving act as the window's buttons do;
// they, and every unknown code, answer an empty string.
//
// The connection answer follows the hub's "ClassroomConnected" and
// "ClassroomDisconnected" notifications. Main thread only.
class CStudentScriptController {
public:
    using WindowAccessor = std::function<CStudentMainWindowController*()>;

    CStudentScriptController(std::shared_ptr<COrluneNotificationCenter> spCenter, WindowAccessor mainWindow,
                             CStudentFeatureStates states);
    ~CStudentScriptController();

    // A bool for the questions, an empty string for everything else.
    QVariant performCommand(const QString& strCode, const QString& strArgument);

    void connectToClassroomForTeacherName(const QString& strName);
    void disconnectFromClassroom();
    bool isClassroomConnected();
    bool isDemoWindowedStarted();
    bool isDemoFullscreenStarted();
    bool isDemoStarted();
    bool isAttentionStarted();
    bool isLockWebStarted();
    bool isLiveViewStarted();

private:
    bool answer(const char* pszOperation, bool bValue);
    static bool runs(const std::function<int()>& state);

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    WindowAccessor m_mainWindow;
    CStudentFeatureStates m_states;
    std::unique_ptr<COrluneObserverToken> m_pConnectedObserver;
    std::unique_ptr<COrluneObserverToken> m_pDisconnectedObserver;
    bool m_bClassConnected = false;
};

}  // namespace orlune
