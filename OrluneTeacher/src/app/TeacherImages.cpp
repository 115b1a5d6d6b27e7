#include "app/TeacherImages.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>

#include <array>

namespace orlune {

namespace {

const QHash<QString, QString>& ThemeNames() {
    static const QHash<QString, QString> s_names = {
        {QStringLiteral("start_class"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop_class"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("demo"), QStringLiteral("x-office-presentation")},
        {QStringLiteral("showcase"), QStringLiteral("user-desktop")},
        {QStringLiteral("remote_control"), QStringLiteral("preferences-desktop-remote-desktop")},
        {QStringLiteral("live_view"), QStringLiteral("view-fullscreen")},
        {QStringLiteral("blank_screen"), QStringLiteral("system-lock-screen")},
        {QStringLiteral("block_web"), QStringLiteral("web-browser")},
        {QStringLiteral("dismiss"), QStringLiteral("system-log-out")},
        {QStringLiteral("stop_all"), QStringLiteral("process-stop")},
        {QStringLiteral("add"), QStringLiteral("list-add")},
        {QStringLiteral("classroom_manager"), QStringLiteral("network-workgroup")},
        {QStringLiteral("notification_bell"), QStringLiteral("dialog-information")},
        {QStringLiteral("open"), QStringLiteral("document-open")},
        {QStringLiteral("edit"), QStringLiteral("document-properties")},
        {QStringLiteral("delete"), QStringLiteral("edit-delete")},
        {QStringLiteral("new_classroom"), QStringLiteral("document-new")},
    };
    return s_names;
}

const QString kClassroomItem = QStringLiteral("classroom_item");
const QColor kClassroomItemColour(0x03, 0x9b, 0xe5);
const QString kInactive = QStringLiteral("_inactive");

// The family of a name and whether it asks for the disabled face; the other
// state faces (running, hovered) show the same icon, the button's own
// pressed and hover looks tell them apart.
bool SplitName(const QString& strName, QString& rstrFamily, bool& rbInactive) {
    rbInactive = false;
    if (ThemeNames().contains(strName)) {
        rstrFamily = strName;
        return true;
    }
    for (const char* szSuffix :
         {"_active_hover", "_selected_hover", "_active_arrow", "_selected", "_active", "_inactive"}) {
        const QString strSuffix = QString::fromLatin1(szSuffix);
        if (!strName.endsWith(strSuffix))
            continue;
        rstrFamily = strName.left(strName.size() - strSuffix.size());
        rbInactive = strSuffix == kInactive;
        return ThemeNames().contains(rstrFamily);
    }
    return false;
}

QIcon DrawnClassroomItem() {
    QPixmap pixmap(CTeacherImages::kSize, CTeacherImages::kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kClassroomItemColour);
    painter.drawRoundedRect(QRectF(2, 2, CTeacherImages::kSize - 4, CTeacherImages::kSize - 4), 6, 6);
    painter.end();
    return QIcon(pixmap);
}

// The sizes the windows draw images at.
constexpr std::array<int, 5> kSizes = {16, 24, CTeacherImages::kSize, 48, 64};

// The icon at exactly every size the windows use. A theme may hold an icon
// only at other sizes (an older icon at 24 and 48, none at 32), and Qt
// never enlarges a theme's picture: a tool button would get a smaller
// picture than its neighbours and set its label higher below it. Each size
// is drawn from the largest picture the theme has up to 64.
QIcon ExactSizes(const QIcon& themed) {
    const QPixmap largest = themed.pixmap(QSize(kSizes.back(), kSizes.back()));
    if (largest.isNull())
        return themed;
    QIcon exact;
    for (int nSize : kSizes) {
        QPixmap pixmap = themed.pixmap(QSize(nSize, nSize));
        if (pixmap.size() != QSize(nSize, nSize))
            pixmap = largest.scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        exact.addPixmap(pixmap, QIcon::Normal);
    }
    return exact;
}

// The style's greyed-out face at every size the windows use, for both modes,
// so that the style does not fade it a second time.
QIcon DisabledFace(const QIcon& icon) {
    QIcon face;
    for (int nSize : kSizes) {
        const QPixmap pixmap = icon.pixmap(QSize(nSize, nSize), QIcon::Disabled);
        face.addPixmap(pixmap, QIcon::Normal);
        face.addPixmap(pixmap, QIcon::Disabled);
    }
    return face;
}

}  // namespace

void CTeacherImages::useFallbackIconTheme() {
    // Only a desktop platform looks for themes in the system's data folders;
    // without one (a bare session, the offscreen platform) Qt knows none.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataFolders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                              QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    bool bAdded = false;
    for (const QString& strFolder : dataFolders) {
        if (!paths.contains(strFolder)) {
            paths.append(strFolder);
            bAdded = true;
        }
    }
    if (bAdded)
        QIcon::setThemeSearchPaths(paths);
    const QString strFallback = QString::fromLatin1(kFallbackTheme);
    // names a desktop theme lacks come from the fallback
    QIcon::setFallbackThemeName(strFallback);
    // hicolor is where programs put their own icons, not a desktop's theme
    const QString strTheme = QIcon::themeName();
    if (strTheme.isEmpty() || strTheme == QLatin1String("hicolor"))
        QIcon::setThemeName(strFallback);
}

QString CTeacherImages::themeIconName(const QString& strName) {
    QString strFamily;
    bool bInactive = false;
    return SplitName(strName, strFamily, bInactive) ? ThemeNames().value(strFamily) : QString();
}

QColor CTeacherImages::fillColour(const QString& strName) {
    return strName == kClassroomItem ? kClassroomItemColour : QColor();
}

QIcon CTeacherImages::icon(const QString& strName) {
    static const bool s_bThemeSet = [] {
        useFallbackIconTheme();
        return true;
    }();
    (void)s_bThemeSet;
    if (strName == kClassroomItem)
        return DrawnClassroomItem();
    QString strFamily;
    bool bInactive = false;
    if (!SplitName(strName, strFamily, bInactive))
        return {};
    const QIcon themed = ExactSizes(QIcon::fromTheme(ThemeNames().value(strFamily)));
    return bInactive && !themed.isNull() ? DisabledFace(themed) : themed;
}

}  // namespace orlune
