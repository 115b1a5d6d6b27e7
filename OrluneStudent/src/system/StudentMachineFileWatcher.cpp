#include "system/StudentMachineFileWatcher.h"

#include <QDir>
#include <QFileInfo>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

namespace {

// The folder itself when it exists, else the nearest one above it that does.
QString ExistingFolder(const QString& strFolder) {
    QString strDir = QDir::cleanPath(strFolder);
    while (!QFileInfo(strDir).isDir()) {
        const QString strParent = QFileInfo(strDir).path();
        if (strParent == strDir) {
            return {};
        }
        strDir = strParent;
    }
    return strDir;
}

}  // namespace

CStudentMachineFileWatcher::CStudentMachineFileWatcher(const QString& strPath, Callback callback)
    : m_strPath(QFileInfo(strPath).absoluteFilePath()),
      m_strFolder(QFileInfo(m_strPath).path()),
      m_callback(std::move(callback)) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(0);
    QObject::connect(&m_burst, &QTimer::timeout, [this] {
        if (m_callback) {
            ORLUNE_GUARDED_VOID([&] { m_callback(); });
        }
    });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, [this](const QString&) { OnChange(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, [this](const QString&) { OnChange(); });
    Arm();
    if (m_watcher.directories().isEmpty()) {
        LogWarning("StudentMachineFileWatcher: cannot follow changes of " + m_strPath.toStdString() +
                   "; a change is seen at the next start");
    }
}

QStringList CStudentMachineFileWatcher::WatchedPaths() const {
    return m_watcher.directories() + m_watcher.files();
}

void CStudentMachineFileWatcher::Arm() {
    const QString strFolder = ExistingFolder(m_strFolder);
    for (const QString& strDir : m_watcher.directories()) {
        if (strDir != strFolder) {
            m_watcher.removePath(strDir);
        }
    }
    if (!strFolder.isEmpty() && !m_watcher.directories().contains(strFolder)) {
        m_watcher.addPath(strFolder);
    }
    // Renewed every time: a watch on a file renamed away sees nothing more.
    if (!m_watcher.files().isEmpty()) {
        m_watcher.removePaths(m_watcher.files());
    }
    if (strFolder == m_strFolder && QFileInfo(m_strPath).isFile()) {
        m_watcher.addPath(m_strPath);
    }
}

void CStudentMachineFileWatcher::OnChange() {
    Arm();
    m_burst.start();
}

}  // namespace orlune
