#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orlune {

class TeacherClassroomActionsDelegate;
class TeacherClassroomManagerDelegate;
class TeacherMainWindowController;

// What the teacher application's script commands do. Class and feature
// commands go through the main window's own operations with the scripting
// source, so they behave as the toolbar does (and record no usage hit); the
// state questions ask the hub directly; selections act on the grid as a
// teacher's click would. A feature command answers whether the feature is,
// once the command was carried out, in the state it asked for: a start the
// features refused (nobody connected, the class not started) answers false.
// The other commands answer whether they were passed on. No answer waits for
// the students.
//
// Every log line begins "TeacherScriptController -" and the operation's name.
// Main thread only.
class TeacherScriptController {
public:
    // The number of active displays (the platform's display layer when empty).
    using DisplayCounter = std::function<int()>;

    explicit TeacherScriptController(DisplayCounter countDisplays = {});

    void setClassroomActionsDelegate(std::shared_ptr<TeacherClassroomActionsDelegate> spDelegate);
    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate);
    // Held weakly: once the window is gone the commands that need it answer false.
    void setMainWindowController(TeacherMainWindowController* pWindow);

    // No name: the open classroom starts. A name: the classroom of exactly
    // that name (made, with open enrolment, when there is none) is opened
    // and started, a class of another classroom that runs ended first. A
    // class that already runs (of that classroom) is left as it is. The
    // answer: whether the class runs or the core took its start; an empty
    // name answers false.
    bool onStartClass(const std::optional<QString>& strName);
    bool onStopClass();
    // The index names the display to show (decimal text; none: the main one).
    bool onStartDemoFullScreen(const std::optional<QString>& strIndex);
    bool onStartDemoWindowed(const std::optional<QString>& strIndex);
    bool onStopDemo();
    bool onStartAttention();
    bool onStopAttention();
    bool onStartLockWeb();
    bool onStopLockWeb();
    bool onStartLiveView();
    bool onStopLiveView();
    bool onStopAll();

    bool isDemoStarted();
    bool isDemoWindowedStarted();
    bool isDemoFullScreenStarted();
    bool isAttentionStarted();
    bool isLockWebStarted();
    bool isLiveViewStarted();

    // Comma-separated grid positions from 0; spaces are ignored, pieces that
    // are not whole numbers or name no item are skipped. False (selection
    // kept) when none is left.
    bool selectStudentsByIndexes(const std::optional<QString>& strIndexes);
    bool selectAllStudents();
    bool deselectAllStudents();

    int getNumberOfDisplays();

private:
    enum class EFeature { eAttention, eLockWeb, eLiveView };

    TeacherMainWindowController* window(const char* pszOperation) const;
    bool hasActions(const char* pszOperation) const;
    bool switchFeature(const char* pszOperation, EFeature eFeature, bool bStart);
    bool startDemo(const char* pszOperation, bool bWindowed, const std::optional<QString>& strIndex);
    bool query(const char* pszOperation, bool (TeacherClassroomActionsDelegate::*question)());
    bool setGridSelection(const char* pszOperation, const std::function<std::optional<QList<int>>(int)>& rows);

    std::shared_ptr<TeacherClassroomActionsDelegate> m_pClassroomActionsDelegate;
    std::shared_ptr<TeacherClassroomManagerDelegate> m_pClassroomManagerDelegate;
    QPointer<TeacherMainWindowController> m_pMainWindowController;
    DisplayCounter m_countDisplays;
};

}  // namespace orlune
