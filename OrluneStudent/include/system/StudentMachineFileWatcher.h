#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include <functional>

namespace orlune {

// Tells when the machine file may have changed, whoever changed it: the
// administrator's helper and the package's configuration step replace it
// (a temporary file renamed over it), an editor may write it in place.
//
// The file's folder is watched for names that come and go, the file itself
// (while it exists) for writes; its watch is renewed after every change, so
// it always follows the file now at the path, not one renamed away. A
// folder that does not exist yet is waited for from the nearest folder above
// it that does. The callback runs on a later turn of the event loop, once
// for a burst of changes; it may run when nothing that matters changed.
// Made and used on the main thread.
class CStudentMachineFileWatcher {
public:
    using Callback = std::function<void()>;

    CStudentMachineFileWatcher(const QString& strPath, Callback callback);

    // The folders and the file now watched (for tests).
    QStringList WatchedPaths() const;

private:
    void Arm();
    void OnChange();

    const QString m_strPath;
    const QString m_strFolder;
    Callback m_callback;
    QFileSystemWatcher m_watcher;
    QTimer m_burst;
};

}  // namespace orlune
