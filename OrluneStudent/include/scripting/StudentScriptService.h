#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <functional>

namespace orlune {

// The student application's scripting door on the user's session bus:
// name, interface "com.zelto.OrluneStudent" at "/com/zelto/OrluneStudent".
//   Reopen()                 -> the application shows its main window
//   Command(s code, s arg)   -> v: the script command of that code
// It also follows the "IPCBringToFront" signal of that interface from any
// sender and path. Main thread only; the callbacks run on it.
class CStudentScriptService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zelto.OrluneStudent")

public:
    static constexpr const char* kServiceName = "com.zelto.OrluneStudent";
    static constexpr const char* kObjectPath = "/com/zelto/OrluneStudent";
    static constexpr const char* kInterface = "com.zelto.OrluneStudent";
    static constexpr const char* kBringToFrontSignal = "IPCBringToFront";

    using CommandHandler = std::function<QVariant(const QString& strCode, const QString& strArgument)>;

    CStudentScriptService(CommandHandler command, std::function<void()> reopen, std::function<void()> bringToFront);
    ~CStudentScriptService() override;

    // Exports the object, follows the signal and takes the name; false (and
    // a WARNING line) when the bus refused any of it.
    bool Register(const QDBusConnection& bus);

    // From another process: asks the running copy to show its window.
    static bool CallReopen(const QDBusConnection& bus);
    // From any process: the signal that brings the application to the front.
    static bool PostBringToFront(const QDBusConnection& bus);

public slots:
    void Reopen();
    QDBusVariant Command(const QString& strCode, const QString& strArgument);

private slots:
    void onBringToFront();

private:
    CommandHandler m_command;
    std::function<void()> m_reopen;
    std::function<void()> m_bringToFront;
    QDBusConnection m_bus;
    bool m_bRegistered = false;
};

}  // namespace orlune
