#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace orlune {

// The teacher windows' images by name ("demo_active", "notification_bell",
// ...). Each family of names is an icon of the desktop's icon theme, by its
// freedesktop name, so the toolbar looks like the rest of the desktop; an
// "..._inactive" image is the theme icon's disabled (grey) face. The one
// drawn picture is "classroom_item", the tile behind a classroom's initials.
// An unknown name gives a null icon.
class CTeacherImages {
public:
    static constexpr int kSize = 32;
    // Debian's default icon theme, a dependency of the package.
    static constexpr const char* kFallbackTheme = "Adwaita";

    static QIcon icon(const QString& strName);
    // The freedesktop icon name that pictures the image (empty when the
    // image is drawn or unknown).
    static QString themeIconName(const QString& strName);
    // The colour the drawn picture of that name is filled with (invalid for
    // theme icons and unknown names).
    static QColor fillColour(const QString& strName);
    // A bare window manager names no icon theme (or only hicolor, which
    // holds no action icons): the fallback theme becomes the theme. A
    // desktop's own theme stays first, the fallback filling in the names it
    // lacks. The application runs it at start and icon() once more.
    static void useFallbackIconTheme();
};

}  // namespace orlune
