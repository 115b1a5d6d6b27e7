#pragma once

#include <QString>

namespace orlune {

// The teacher windows' texts by key ("ID_..."). An unknown key gives an empty
// text. Formats take their values as %1, %2.
class CTeacherLocalizedText {
public:
    static QString text(const QString& strKey);
    static QString text(const char* szKey);
    // A text that holds a number, in the form the number asks for ("1
    // classroom", "2 classrooms"), through Qt's translation of plurals: the
    // application's English forms are built in and installed on first use.
    // An unknown key gives an empty text.
    static QString countText(const QString& strKey, int nCount);
};

}  // namespace orlune
