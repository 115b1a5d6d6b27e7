#pragma once

#include <QString>

namespace orlune {

// The teacher windows' texts by key ("ID_..."). An unknown key gives an empty
// text. Formats take their values as %1, %2.
class CTeacherLocalizedText {
public:
    static QString text(const QString& strKey);
    static QString text(const char* szKey);
};

}  // namespace orlune
