#pragma once

// The network browser's test fixture: a hub that records what the add-computer
// link asks, a host, a resolver the test drives, and the browser over them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "browser/NetworkBrowserViewController.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "hub/TeacherNotifications.h"

namespace orlune::test {

namespace tn = teacher_notifications;
using namespace std::chrono_literals;

// What the add-computer link asks of the classroom; names in refused are not taken.
class BrowserHub : public FakeHub {
public:
    explicit BrowserHub(CallLog& log) : FakeHub(log), m_calls(log) {}
    QStringList refused;
    QVariantMap added;
    bool addStudentToClassroom(const QString& id, QVariantMap& student) override {
        const QString strName = student.value("StudentName").toString();
        m_calls.push_back("add " + Str(id) + " " + Str(strName));
        added = student;
        if (refused.contains(strName))
            return false;
        student.insert("StudentID", "id-" + strName);
        return true;
    }
    bool saveClassroomToStorage(const QString& id) override {
        m_calls.push_back("save " + Str(id));
        return true;
    }

private:
    CallLog& m_calls;
};

class FakeBrowserHost : public INetworkBrowserHost {
public:
    explicit FakeBrowserHost(std::shared_ptr<BrowserHub> spHub) : m_spHub(std::move(spHub)) {}
    QStringList studentNames;
    QString strTeacher;
    QString strClassroom = QStringLiteral("room");
    // Set: the student names come from this grid.
    std::shared_ptr<IStudentCollectionController> spGrid;

    QStringList getStudentNames() override { return spGrid ? spGrid->getStudentNames() : studentNames; }
    QStringList getMachineNamesToFilterOut() override {
        QStringList names = getStudentNames();
        if (!strTeacher.isNull())
            names.append(strTeacher);
        return names;
    }
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() override { return m_spHub; }
    QString getCurrentClassroomId() override { return strClassroom; }
    QWidget* getMainWindow() override { return nullptr; }

private:
    std::shared_ptr<BrowserHub> m_spHub;
};

// Answers names from a table and records what it was asked. While held, a
// call waits on the worker thread until released (or the watchdog).
class FakeResolver {
public:
    std::map<std::string, std::uint32_t> table;

    std::uint32_t Resolve(const std::string& strName) {
        std::unique_lock lock(m_mutex);
        m_vecAsked.push_back(strName);
        m_cv.notify_all();
        m_cv.wait_for(lock, 30s, [&] { return !m_bHold; });
        const auto it = table.find(strName);
        return it == table.end() ? 0 : it->second;
    }
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_bHold = true;
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_bHold = false;
        m_cv.notify_all();
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(m_mutex);
        return m_vecAsked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_vecAsked;
    bool m_bHold = false;
};

inline QVariantMap Machine(const QString& strName, std::uint32_t nIp = 0x0100000A) {
    return {{tn::kMachineHostName, strName},
            {tn::kMachineIp, QVariant::fromValue<qulonglong>(nIp)},
            {tn::kMachineMac, QVariant::fromValue<qulonglong>(0)},
            {tn::kMachineServiceCounter, QVariant::fromValue<ushort>(1)}};
}

class NetworkBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        NetworkBrowserViewController::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.spAlertPresenter = m_spPresenter;
        deps.resolver = [spResolver = m_spResolver](const std::string& s) { return spResolver->Resolve(s); };
        m_spBrowser = NetworkBrowserViewController::Create(std::move(deps));
        m_spBrowser->setHost(m_spHost);
        m_vecPosted.push_back(
            m_spCenter->addObserver(tn::kAddClassStudent, nullptr, [this](const COrluneNotification& n) {
                m_log.push_back("posted " + Str(n.mapInfo.value("StudentName").toString()) + " " +
                                Str(n.mapInfo.value("StudentID").toString()));
            }));
    }
    void TearDown() override {
        m_spResolver->Release();
        m_vecPosted.clear();
        m_spBrowser.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Found(const QString& strName) { m_spCenter->post(tn::kNetworkMachineFound, nullptr, Machine(strName)); }
    void Lost(const QString& strName) {
        m_spCenter->post(tn::kNetworkMachineLost, nullptr, {{tn::kMachineHostName, strName}});
    }
    void Search(const QString& strText) { m_spBrowser->searchNetworkMachinesField()->setText(strText); }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const QVariantMap& m : m_spBrowser->machines())
            names.push_back(Str(m.value(tn::kMachineHostName).toString()));
        return names;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const QVariantMap& m : m_spBrowser->shownMachines())
            names.push_back(Str(m.value(tn::kMachineHostName).toString()));
        EXPECT_EQ(m_spBrowser->networkBrowserCollectionView()->count(), static_cast<int>(names.size()));
        return names;
    }
    unsigned Counter(const QString& strName) const {
        for (const QVariantMap& m : m_spBrowser->machines())
            if (m.value(tn::kMachineHostName).toString() == strName)
                return m.value(tn::kMachineServiceCounter).toUInt();
        return 0;
    }
    unsigned LinkState() const { return m_spBrowser->textFieldAddComputer()->state(); }
    // Clicks the link with the typed name and waits for the worker's answer.
    bool AddTyped(const QString& strTyped) {
        Search(strTyped);
        const unsigned nAnswers = m_spBrowser->answersReceived();
        m_spBrowser->networkBrowserAttributedTextFieldAction();
        return RunMainLoopUntil([&] { return m_spBrowser->answersReceived() > nAnswers; });
    }
    // Runs the main loop until a call queued now has run.
    bool Drain(int ms = 0) {
        bool bRan = false;
        COrluneMainQueue::After(ms, [&] { bRan = true; });
        return RunMainLoopUntil([&] { return bRan; }, std::chrono::milliseconds(ms) + 10s);
    }

    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<BrowserHub> m_spHub = std::make_shared<BrowserHub>(m_log);
    std::shared_ptr<FakeBrowserHost> m_spHost = std::make_shared<FakeBrowserHost>(m_spHub);
    std::shared_ptr<ScriptedAlertPresenter> m_spPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
    std::shared_ptr<FakeResolver> m_spResolver = std::make_shared<FakeResolver>();
    std::shared_ptr<NetworkBrowserViewController> m_spBrowser;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecPosted;
};

}  // namespace orlune::test
