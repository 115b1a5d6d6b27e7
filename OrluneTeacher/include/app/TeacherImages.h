#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace orlune {

// The teacher windows' images by name ("demo_active", "notification_bell",
// ...), drawn here: an "..._inactive" image is grey, every other one has the
// colour of its family, so that a glance (or a screenshot) tells them apart.
// An unknown name gives a null icon.
class CTeacherImages {
public:
    static constexpr int kSize = 32;

    static QIcon icon(const QString& strName);
    // The colour the image of that name is filled with (invalid when unknown).
    static QColor fillColour(const QString& strName);
};

}  // namespace orlune
