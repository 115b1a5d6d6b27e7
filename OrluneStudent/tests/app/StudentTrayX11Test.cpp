#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/TrayWatcherCalls.h"
#include "app/AppFixture.h"
#include "OrluneChildProcess.h"
#include "OrluneQtTestLoop.h"
#include "OrluneQtTestMain.h"
#include "OrluneSessionBus.h"
#include "hub/StudentClassroomManager.h"
#include "windows/StudentMainWindowController.h"
#include "windows/StudentPictures.h"
#include "windows/StudentPreferencesWindowController.h"
#include "XvfbQtPlatform.h"

// The status item as a tray host sees it: the application on a private X
// server, a private session bus with a stand-in StatusNotifierWatcher (the
// python-dbusmock process), and this test reading and driving the item over
// the bus like a panel would.

using namespace orlune;

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kMenuPath = "/MenuBar";

// Why the environment is missing; empty when the tests can run.
std::string g_strWhy;
CPrivateSessionBus* g_pBus = nullptr;

// Collects the bus signals the tests wait for.
class CSignalLog : public QObject {
    Q_OBJECT
public:
    QStringList m_items;  // names given to RegisterStatusNotifierItem
    int m_nNewIcons = 0;

public Q_SLOTS:
    // The mock's MethodCalled(s method, av arguments).
    void methodCalled(const QDBusMessage& message) {
        if (const auto item = RegisteredTrayItem(message)) {
            m_items << *item;
        }
    }
    void newIcon() { ++m_nNewIcons; }
};

// A call from the test's own connection, waited for under the watchdog while
// the main loop keeps serving the item.
std::optional<QDBusMessage> Call(const QString& strService, const QString& strPath, const QString& strInterface,
                                 const QString& strMethod, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(strService, strPath, strInterface, strMethod);
    message.setArguments(arguments);
    QDBusPendingCall pending = g_pBus->Connection().asyncCall(message);
    if (!RunMainLoopUntil([&] { return pending.isFinished(); })) {
        return std::nullopt;
    }
    if (pending.reply().type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << pending.reply().errorMessage().toStdString();
        return std::nullopt;
    }
    return pending.reply();
}

struct SMenuEntry {
    int nId = 0;
    QString strText;  // the label, or "-" for a separator
    bool bVisible = true;
};

// The children of the layout's root: (ia{sv}av) each.
void ReadLayout(const QDBusArgument& argument, std::vector<SMenuEntry>& entries, bool bRoot) {
    SMenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    argument >> entry.nId >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        ReadLayout(child.variant().value<QDBusArgument>(), entries, false);
    }
    argument.endArray();
    argument.endStructure();
    if (bRoot) {
        return;
    }
    entry.strText =
        properties.value("type").toString() == "separator" ? QStringLiteral("-") : properties.value("label").toString();
    entry.bVisible = properties.value("visible", true).toBool();
    entries.push_back(entry);
}

class StudentTrayX11Test : public testing::Test {
protected:
    void SetUp() override {
        if (!g_strWhy.empty()) {
            GTEST_SKIP() << g_strWhy;
        }
        m_fixture.WriteMachineFile(1, true);
        auto setup = m_fixture.Setup();
        setup.bTrayIcon = true;
        ASSERT_TRUE(g_pBus->Connection().connect(kWatcher, "/StatusNotifierWatcher", kMock, "MethodCalled", &m_log,
                                                 SLOT(methodCalled(QDBusMessage))));
        CStudentAppDelegate& delegate = m_fixture.Launch(std::move(setup));
        m_pDelegate = &delegate;
        // the item announces itself to the watcher with its bus name (its
        // connection's own unique name in this Qt)
        ASSERT_TRUE(RunMainLoopUntil([&] { return !m_log.m_items.isEmpty(); })) << "no item registered";
        m_strItem = m_log.m_items.constLast();
        ASSERT_FALSE(m_strItem.isEmpty());
        ASSERT_TRUE(
            g_pBus->Connection().connect(m_strItem, kItemPath, kItemInterface, "NewIcon", &m_log, SLOT(newIcon())));
    }
    void TearDown() override {
        if (g_pBus) {
            g_pBus->Connection().disconnect(kWatcher, "/StatusNotifierWatcher", kMock, "MethodCalled", &m_log,
                                            SLOT(methodCalled(QDBusMessage)));
            g_pBus->Connection().disconnect(m_strItem, kItemPath, kItemInterface, "NewIcon", &m_log, SLOT(newIcon()));
        }
        m_fixture.m_pDelegate.reset();
    }

    std::vector<SMenuEntry> Menu() {
        const auto reply =
            Call(m_strItem, kMenuPath, kMenuInterface, "GetLayout", {0, -1, QStringList{"type", "label", "visible"}});
        std::vector<SMenuEntry> entries;
        if (reply && reply->arguments().size() == 2) {
            ReadLayout(reply->arguments().at(1).value<QDBusArgument>(), entries, true);
        }
        return entries;
    }

    // The IconPixmap entry of the given size, as a picture.
    QImage Pixmap(const QSize& size) {
        const auto reply = Call(m_strItem, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                                {QString(kItemInterface), QStringLiteral("IconPixmap")});
        if (!reply || reply->arguments().isEmpty()) {
            return {};
        }
        const QDBusArgument argument = reply->arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        QImage found;
        argument.beginArray();
        while (!argument.atEnd()) {
            int nWidth = 0;
            int nHeight = 0;
            QByteArray data;
            argument.beginStructure();
            argument >> nWidth >> nHeight >> data;
            argument.endStructure();
            if (QSize(nWidth, nHeight) != size || data.size() != nWidth * nHeight * 4) {
                continue;
            }
            // ARGB32 in network byte order on the bus
            found = QImage(nWidth, nHeight, QImage::Format_ARGB32);
            const auto* pWords = reinterpret_cast<const quint32*>(data.constData());
            for (int y = 0; y < nHeight; ++y) {
                auto* pLine = reinterpret_cast<quint32*>(found.scanLine(y));
                for (int x = 0; x < nWidth; ++x) {
                    pLine[x] = qFromBigEndian(pWords[y * nWidth + x]);
                }
            }
        }
        argument.endArray();
        return found;
    }

    static QImage Picture(const char* pszName) {
        return CStudentPictures::picture(QString::fromLatin1(pszName)).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    CSignalLog m_log;
    CAppFixture m_fixture;
    CStudentAppDelegate* m_pDelegate = nullptr;
    QString m_strItem;
};

TEST_F(StudentTrayX11Test, TheMenuListsItsEntries) {
    QStringList texts;
    for (const auto& entry : Menu()) {
        if (entry.bVisible) {
            texts << entry.strText;
        }
    }
    EXPECT_EQ(texts, (QStringList{"Preferences…", "Show classrooms", "-", "Quit"}));
}

TEST_F(StudentTrayX11Test, PreferencesFromTheMenuOpensTheWindow) {
    std::optional<int> id;
    for (const auto& entry : Menu()) {
        if (entry.strText == "Preferences…") {
            id = entry.nId;
        }
    }
    ASSERT_TRUE(id);
    EXPECT_EQ(m_pDelegate->preferencesWindow(), nullptr);
    ASSERT_TRUE(Call(m_strItem, kMenuPath, kMenuInterface, "Event",
                     {*id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}));
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return m_pDelegate->preferencesWindow() && m_pDelegate->preferencesWindow()->isVisible(); }));
    EXPECT_FALSE(m_pDelegate->hasTerminated());
}

TEST_F(StudentTrayX11Test, ActivateBringsTheMainWindowToFront) {
    ASSERT_NE(m_pDelegate->mainWindow(), nullptr);
    m_pDelegate->mainWindow()->hide();
    ASSERT_TRUE(Call(m_strItem, kItemPath, kItemInterface, "Activate", {10, 10}));
    EXPECT_TRUE(RunMainLoopUntil([&] { return m_pDelegate->mainWindow()->isVisible(); }));
}

TEST_F(StudentTrayX11Test, TheIconPixelsFollowTheConnection) {
    const QSize size(32, 32);
    const QImage connected = Picture("user_connected");
    const QImage disconnected = Picture("user_not_connected");
    ASSERT_EQ(connected.size(), size);
    ASSERT_NE(connected, disconnected);
    EXPECT_EQ(Pixmap(size), disconnected);

    const int nIcons = m_log.m_nNewIcons;
    m_fixture.m_spCenter->post(CStudentClassroomManager::kClassroomConnected, &m_fixture);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_log.m_nNewIcons > nIcons; })) << "no NewIcon";
    EXPECT_EQ(Pixmap(size), connected);

    const int nConnectedIcons = m_log.m_nNewIcons;
    m_fixture.m_spCenter->post(CStudentClassroomManager::kClassroomDisconnected, &m_fixture);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_log.m_nNewIcons > nConnectedIcons; })) << "no NewIcon";
    EXPECT_EQ(Pixmap(size), disconnected);
}

// The stand-in watcher: a dbusmock object that accepts every item and says a
// host is present, which is what makes Qt choose the bus tray.
bool StartWatcher(CPrivateSessionBus& bus, test::CChildProcess& mock) {
    if (::access("/usr/bin/python3", X_OK) != 0) {
        g_strWhy = "python3 missing";
        return false;
    }
    if (!mock.Start(
            {"/usr/bin/python3", "-m", "dbusmock", "--session", kWatcher, "/StatusNotifierWatcher", kWatcher})) {
        g_strWhy = "python3 -m dbusmock did not start";
        return false;
    }
    QDBusConnection connection = bus.Connection();
    // the mock's start-up has no event to wait for but its name
    if (!RunMainLoopUntil([&] { return connection.interface()->isServiceRegistered(kWatcher).value(); },
                          std::chrono::seconds(20))) {
        g_strWhy = "the watcher mock took no name (python3-dbusmock missing?)";
        return false;
    }
    const auto Setup = [&](const QString& strMethod, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(kWatcher, "/StatusNotifierWatcher", kMock, strMethod);
        message.setArguments(arguments);
        return connection.call(message).type() == QDBusMessage::ReplyMessage;
    };
    const bool bDone = Setup("AddMethod", {QString(kWatcher), QStringLiteral("RegisterStatusNotifierItem"),
                                           QStringLiteral("s"), QString(), QString()}) &&
                       Setup("AddMethod", {QString(kWatcher), QStringLiteral("RegisterStatusNotifierHost"),
                                           QStringLiteral("s"), QString(), QString()}) &&
                       Setup("AddProperty", {QString(kWatcher), QStringLiteral("IsStatusNotifierHostRegistered"),
                                             QVariant::fromValue(QDBusVariant(true))}) &&
                       Setup("AddProperty", {QString(kWatcher), QStringLiteral("ProtocolVersion"),
                                             QVariant::fromValue(QDBusVariant(0))}) &&
                       Setup("AddProperty", {QString(kWatcher), QStringLiteral("RegisteredStatusNotifierItems"),
                                             QVariant::fromValue(QDBusVariant(QStringList{}))});
    if (!bDone) {
        g_strWhy = "the watcher mock refused its methods";
    }
    return bDone;
}

}  // namespace

// Qt's bus tray check keeps an introspection cache of the watcher for the
// life of the process, which LeakSanitizer reports at exit; its allocations
// are only recognisable with full stacks.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QDBusMetaObject::createMetaObject\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    auto upDisplay = std::make_unique<test::XvfbQtPlatform>();
    if (!upDisplay->Start({"1024x768x24"})) {
        g_strWhy = "no X server: " + upDisplay->Why();
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        // before the first status icon: Qt picks the bus tray once
        auto upBus = std::make_unique<CPrivateSessionBus>();
        test::CChildProcess watcher;
        if (g_strWhy.empty()) {
            if (!upBus->Start()) {
                g_strWhy = "no private session bus";
            } else if (StartWatcher(*upBus, watcher)) {
                g_pBus = upBus.get();
            }
        }
        if (!g_strWhy.empty()) {
            std::fprintf(stderr, "The tray tests are skipped: %s\n", g_strWhy.c_str());
        }
        result = RUN_ALL_TESTS();
        g_pBus = nullptr;
    }
    upDisplay.reset();
    return result;
}

#include "StudentTrayX11Test.moc"
