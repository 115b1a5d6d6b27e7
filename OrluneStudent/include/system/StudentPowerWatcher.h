#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

#include "system/StudentSystemBus.h"

namespace orlune {

// Tells the student application that the system powers off or the user's
// session ends, from logind on the system bus: PrepareForShutdown(true), or
// the logind session of our display going to "closing" or being removed.
// The callback runs once, on the main thread.
//
// Without a system bus (or logind) Start logs a WARNING; the application
// then ends with its X connection instead. Main thread only.
class CStudentPowerWatcher : public QObject {
    Q_OBJECT

public:
    explicit CStudentPowerWatcher(std::function<void()> willShutDown);
    ~CStudentPowerWatcher() override;

    // strDisplay: the X display whose session is followed (empty: none).
    bool Start(const QString& strDisplay);
    // The object path of the followed session; empty when none was found.
    const QString& SessionPath() const { return m_strSessionPath; }

private slots:
    void onPrepareForShutdown(bool bStart);
    void onSessionPropertiesChanged(const QString& strInterface, const QVariantMap& changed,
                                    const QStringList& invalidated);
    void onSessionRemoved(const QString& strId, const QDBusObjectPath& path);

private:
    QString FindSession(const QString& strDisplay);
    QString ReadSessionState();
    void Fire(const char* pszWhy);

    std::function<void()> m_willShutDown;
    CStudentSystemBus m_systemBus;
    QString m_strSessionPath;
    bool m_bFired = false;
};

}  // namespace orlune
