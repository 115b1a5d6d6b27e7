#include "app/TeacherImages.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace orlune {

namespace {

// One colour per family of images; the state suffixes pick the face.
const QHash<QString, QColor>& FamilyColours() {
    static const QHash<QString, QColor> s_colours = {
        {QStringLiteral("demo"), QColor(0x1e, 0x88, 0xe5)},
        {QStringLiteral("showcase"), QColor(0x8e, 0x24, 0xaa)},
        {QStringLiteral("live_view"), QColor(0x00, 0x89, 0x7b)},
        {QStringLiteral("blank_screen"), QColor(0xf4, 0x51, 0x1e)},
        {QStringLiteral("block_web"), QColor(0xe5, 0x39, 0x35)},
        {QStringLiteral("dismiss"), QColor(0xfb, 0x8c, 0x00)},
        {QStringLiteral("add"), QColor(0x43, 0xa0, 0x47)},
        {QStringLiteral("classroom_manager"), QColor(0x3f, 0x51, 0xb5)},
        {QStringLiteral("notification_bell"), QColor(0xfd, 0xd8, 0x35)},
        {QStringLiteral("open"), QColor(0x00, 0x97, 0xa7)},
        {QStringLiteral("edit"), QColor(0x5e, 0x35, 0xb1)},
        {QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28)},
        {QStringLiteral("new_classroom"), QColor(0x7c, 0xb3, 0x42)},
        {QStringLiteral("classroom_item"), QColor(0x03, 0x9b, 0xe5)},
    };
    return s_colours;
}

const QColor kInactive(0x9e, 0x9e, 0x9e);

}  // namespace

QColor CTeacherImages::fillColour(const QString& strName) {
    const auto& colours = FamilyColours();
    if (colours.contains(strName))
        return colours.value(strName);
    for (const char* szSuffix :
         {"_active_hover", "_selected_hover", "_active_arrow", "_selected", "_active", "_inactive"}) {
        const QString strSuffix = QString::fromLatin1(szSuffix);
        if (!strName.endsWith(strSuffix))
            continue;
        const QString strFamily = strName.left(strName.size() - strSuffix.size());
        if (!colours.contains(strFamily))
            return {};
        if (strSuffix == QLatin1String("_inactive"))
            return kInactive;
        // the hover faces are a little lighter than the resting one, the
        // face of a running feature darker
        if (strSuffix.endsWith(QLatin1String("_hover")))
            return colours.value(strFamily).lighter(125);
        if (strSuffix == QLatin1String("_selected"))
            return colours.value(strFamily).darker(140);
        return colours.value(strFamily);
    }
    return {};
}

QIcon CTeacherImages::icon(const QString& strName) {
    const QColor colour = fillColour(strName);
    if (!colour.isValid())
        return {};
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 6, 6);
    painter.end();
    // an "_inactive" image is the disabled face already: the style must not
    // fade it a second time
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

}  // namespace orlune
