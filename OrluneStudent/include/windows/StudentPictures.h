#pragma once

#include <QPixmap>
#include <QString>

namespace orlune {

// The student windows' pictures, built into the program. A name is the
// picture's file name without ".png"; an unknown name gives a null picture.
class CStudentPictures {
public:
    static QPixmap picture(const QString& strName);
};

}  // namespace orlune
