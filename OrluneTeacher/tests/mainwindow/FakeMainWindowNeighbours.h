#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "classrooms/IAddClassroomWindowController.h"
#include "classrooms/IClassroomManagerWindowController.h"
#include "controls/IModalAlertPresenter.h"
#include "browser/INetworkBrowserViewController.h"
#include "grid/IStudentCollectionController.h"
#include "displays/ITeacherSelectDisplayController.h"
#include "RepositoryClassroomLocal.h"
#include "hub/TeacherClassroomActionsDelegate.h"
#include "hub/TeacherClassroomManagerDelegate.h"

// Stand-ins for the main window's hub and neighbours. Each writes what it is
// asked into one shared call log, in order, so that tests can check both the
// calls and their sequence.
namespace orlune::test {

using CallLog = std::vector<std::string>;

inline std::string Str(const QString& s) {
    return s.toStdString();
}

class FakeHub : public TeacherClassroomActionsDelegate, public TeacherClassroomManagerDelegate {
public:
    explicit FakeHub(CallLog& log) : m_log(log) {}

    // classrooms
    QSet<QString> known;
    QString strDefault;  // null: never set
    QVariantList list;
    // features
    bool bFullScreenDemo = false, bWindowedDemo = false, bShowcase = false, bLiveView = false, bAttention = false,
         bLockWeb = false;
    int nZoomLevel = 2;
    QString strTeacherName;
    // As the core does while a class runs: starts and opens answer false.
    bool bRefuseClassStarts = false;

    bool startClassroom(const QString& id) override {
        m_log.push_back("startClassroom " + Str(id));
        return !bRefuseClassStarts;
    }
    void stopClassroom() override { m_log.push_back("stopClassroom"); }
    void setDemoActive(bool b, int nOption, std::int64_t nIndex) override {
        m_log.push_back("setDemoActive " + std::to_string(b) + " " + std::to_string(nOption) + " " +
                        std::to_string(nIndex));
    }
    void setLiveViewActive(bool b) override { m_log.push_back("setLiveViewActive " + std::to_string(b)); }
    void setShowcaseActive(bool b) override { m_log.push_back("setShowcaseActive " + std::to_string(b)); }
    void setRemoteControlActive(bool) override {}
    void setBlankScreenActive(bool b) override { m_log.push_back("setBlankScreenActive " + std::to_string(b)); }
    void stop() override { m_log.push_back("stop"); }
    void setBlockWebActive(bool b) override { m_log.push_back("setBlockWebActive " + std::to_string(b)); }
    void setStudentIsSelected(bool b, const QString& s, const QString& c) override {
        m_log.push_back("setStudentIsSelected " + std::to_string(b) + " " + Str(s) + " " + Str(c));
    }
    void computerShutdown() override { m_log.push_back("computerShutdown"); }
    void computerRestart() override { m_log.push_back("computerRestart"); }
    void computerLogOff() override { m_log.push_back("computerLogOff"); }
    void wakeOnLAN() override { m_log.push_back("wakeOnLAN"); }
    void setThumbnailSize(int w, int h) override {
        m_log.push_back("setThumbnailSize " + std::to_string(w) + " " + std::to_string(h));
    }
    int getThumbnailZoomLevel() override { return nZoomLevel; }
    void setThumbnailZoomLevel(int n) override { m_log.push_back("setThumbnailZoomLevel " + std::to_string(n)); }
    void startNetworkDiscovery() override { m_log.push_back("startNetworkDiscovery"); }
    void stopNetworkDiscovery() override { m_log.push_back("stopNetworkDiscovery"); }
    QString getTeacherMachineName() override { return strTeacherName; }
    bool IsDemoActive() override { return bFullScreenDemo || bWindowedDemo; }
    bool IsFullScreenDemoActive() override { return bFullScreenDemo; }
    bool IsWindowedDemoActive() override { return bWindowedDemo; }
    bool IsShowcaseActive() override { return bShowcase; }
    bool IsLiveViewActive() override { return bLiveView; }
    bool IsAttentionActive() override { return bAttention; }
    bool IsLockWebActive() override { return bLockWeb; }
    void recordHitEvent(const QString& c, const QString& a, const QString& l, int v) override {
        m_log.push_back("hit " + Str(c) + " " + Str(a) + " '" + Str(l) + "' " + std::to_string(v));
    }

    QString newClassroom(const QString&, bool, const QString&, const QString&, bool, bool, bool) override { return {}; }
    bool openClassroom(const QString& id, bool bStopFirst) override {
        m_log.push_back("openClassroom " + Str(id) + " " + std::to_string(bStopFirst));
        return !bRefuseClassStarts;
    }
    bool updateClassroom(const QString&, const QString&, const QString&, const QString&, bool, bool, bool) override {
        return true;
    }
    void deleteClassroom(const QString&) override {}
    void refreshClassrooms() override {}
    QVariantList getClassroomList() override { return list; }
    QString getDefaultClassroomId() override { return strDefault; }
    bool addStudentToClassroom(const QString&, QVariantMap&) override { return true; }
    bool removeStudentFromClassroom(const QString& id, const QVariantMap& student, int nReason) override {
        m_log.push_back("removeStudentFromClassroom " + Str(id) + " " + Str(student.value("StudentID").toString()) +
                        " " + std::to_string(nReason));
        return true;
    }
    bool saveClassroomToStorage(const QString&) override { return true; }
    std::uint32_t getClassroomStudentsCount(const QString&) override { return 7; }
    std::shared_ptr<IOrluneEntityClassroom> getClassroom(const QString& id) override {
        if (!known.contains(id))
            return nullptr;
        return std::make_shared<CRepositoryClassroomLocal>();
    }

private:
    CallLog& m_log;
};

class FakeGrid : public IStudentCollectionController {
public:
    explicit FakeGrid(CallLog& log) : m_log(log) {}

    unsigned nStudents = 0, nConnected = 0, nSelectedConnected = 0, nSelectedAll = 0;
    QVariantList selectedSelfJoined, selectedAddedByTeacher;
    double dMinWidth = 300;
    QStringList names;

    QWidget* view() override { return nullptr; }
    QStringList getStudentNames() override { return names; }
    unsigned getNumberOfStudents() override { return nStudents; }
    unsigned getNumberOfConnectedStudents() override { return nConnected; }
    unsigned getNumberOfSelectedStudents(bool bConnectedOnly) override {
        return bConnectedOnly ? nSelectedConnected : nSelectedAll;
    }
    bool classHasConnectedStudents() override { return nConnected > 0; }
    bool hasSelectedStudentsAddedByTeacher(bool b) override {
        return b ? !selectedAddedByTeacher.isEmpty() : !selectedSelfJoined.isEmpty();
    }
    QVariantList getSelectedStudentsInfo(bool b) override { return b ? selectedAddedByTeacher : selectedSelfJoined; }
    void removeStudentFromClassGUI(const QVariantMap& student, bool bTemporary) override {
        m_log.push_back("grid.remove " + Str(student.value("StudentID").toString()) + " " + std::to_string(bTemporary));
    }
    void removeAllStudentsFromClassGUI(bool bSelfJoinedOnly) override {
        m_log.push_back("grid.removeAll " + std::to_string(bSelfJoinedOnly));
    }
    void clearSelection() override { m_log.push_back("grid.clearSelection"); }
    void resetStandartStudents() override { m_log.push_back("grid.resetStandartStudents"); }
    // Both sides past a half: truncated, never rounded.
    QSizeF getThumnailImageSize() override { return {160.7, 90.6}; }
    void changeStudentItemPrototype() override { m_log.push_back("grid.changeStudentItemPrototype"); }
    double getMinWidth() override { return dMinWidth; }

private:
    CallLog& m_log;
};

class FakeBrowser : public INetworkBrowserViewController {
public:
    explicit FakeBrowser(CallLog& log) : m_log(log) {}
    double dWidth = 250, dMinWidth = 180;

    QWidget* view() override { return nullptr; }
    void clearSelection() override { m_log.push_back("browser.clearSelection"); }
    void clear() override { m_log.push_back("browser.clear"); }
    void forgetFoundMachines() override { m_log.push_back("browser.forgetFoundMachines"); }
    void filterOut() override { m_log.push_back("browser.filterOut"); }
    void updateNetworkBrowserCollectionViewContent() override { m_log.push_back("browser.update"); }
    double getWidth() override { return dWidth; }
    double getMinWidth() override { return dMinWidth; }

private:
    CallLog& m_log;
};

// Hands out the completion; the test calls it (a choice) or drops it (closed).
class FakeDisplayChooser : public ITeacherSelectDisplayController {
public:
    explicit FakeDisplayChooser(CallLog& log) : m_log(log) {}
    int nSelected = 0;
    Completion pending;

    void selectDisplayForCapture(Completion completion) override {
        m_log.push_back("chooser.ask");
        pending = std::move(completion);
    }
    int selectedDisplayIndex() override { return nSelected; }

private:
    CallLog& m_log;
};

class FakeClassroomManagerWindow : public IClassroomManagerWindowController {
public:
    explicit FakeClassroomManagerWindow(CallLog& log) : m_log(log) {}
    bool bVisible = false;

    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate>) override {
        m_log.push_back("manager.setDelegate");
    }
    bool isWindowVisible() override { return bVisible; }
    void showWindow(const QWidget*) override {
        bVisible = true;
        m_log.push_back("manager.showWindow");
    }
    void makeKeyAndOrderFront() override { m_log.push_back("manager.front"); }
    void setCurrentClassroom(const QString& id, bool bOpen, bool bStarted) override {
        m_log.push_back("manager.setCurrentClassroom " + Str(id) + " " + std::to_string(bOpen) + " " +
                        std::to_string(bStarted));
    }
    void refreshContent() override { m_log.push_back("manager.refreshContent"); }

private:
    CallLog& m_log;
};

// The teacher's work in the modal window is a callback.
class FakeAddClassroomWindow : public IAddClassroomWindowController {
public:
    FakeAddClassroomWindow(CallLog& log, std::function<void()> teacher) : m_log(log), m_teacher(std::move(teacher)) {}
    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate>) override {}
    void runModal() override {
        m_log.push_back("newClassroom.runModal");
        if (m_teacher)
            m_teacher();
    }

private:
    CallLog& m_log;
    std::function<void()> m_teacher;
};

// Answers each modal alert with the next scripted button index.
class ScriptedAlertPresenter : public IModalAlertPresenter {
public:
    explicit ScriptedAlertPresenter(CallLog& log) : m_log(log) {}
    std::deque<int> answers;
    std::vector<QString> messages;

    int runModal(const QString& strMessage, const QStringList& buttons) override {
        messages.push_back(strMessage);
        m_log.push_back("alert " + std::to_string(buttons.size()));
        if (answers.empty())
            return -1;
        const int n = answers.front();
        answers.pop_front();
        return n;
    }

private:
    CallLog& m_log;
};

}  // namespace orlune::test
