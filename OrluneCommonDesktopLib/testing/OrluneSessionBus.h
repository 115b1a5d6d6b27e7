#pragma once

// Test helper: a private session bus (dbus-daemon) for this process and the
// programs it starts afterwards, which find it through
// DBUS_SESSION_BUS_ADDRESS; the machine's own session bus is never touched.

#include <stdlib.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QString>

#include <string>
#include <vector>

#include "OrluneChildProcess.h"

class CPrivateSessionBus {
public:
    ~CPrivateSessionBus() {
        if (!m_strName.isEmpty()) {
            QDBusConnection::disconnectFromBus(m_strName);
        }
        m_daemon.Kill();
    }

    // strListen: the address the bus listens on (empty: the session
    // configuration's, an abstract socket, which only clients in this
    // network namespace reach; "unix:dir=FOLDER" for a socket file that a
    // client in any namespace reaches).
    bool Start(const std::string& strListen = {}) {
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0) {
            return false;
        }
        std::vector<std::string> args{"/usr/bin/dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf",
                                      "--nofork", "--print-address=1"};
        if (!strListen.empty()) {
            args.push_back("--address=" + strListen);
        }
        if (!m_daemon.Start(args)) {
            return false;
        }
        const auto address = m_daemon.ReadLine();
        if (!address || address->empty()) {
            return false;
        }
        m_strAddress = *address;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_strAddress.c_str(), 1);
        static int s_nNext = 0;
        m_strName = QStringLiteral("orlune-test-session-%1").arg(++s_nNext);
        return Connection().isConnected();
    }

    // This process's connection to the private bus.
    QDBusConnection Connection() const {
        return QDBusConnection::connectToBus(QString::fromStdString(m_strAddress), m_strName);
    }
    const std::string& Address() const { return m_strAddress; }

private:
    orlune::test::CChildProcess m_daemon;
    std::string m_strAddress;
    QString m_strName;
};
