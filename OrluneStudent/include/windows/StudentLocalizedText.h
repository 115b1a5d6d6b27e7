#pragma once

#include <QString>

namespace orlune {

// The student windows' texts by key ("ID_..."). An unknown key gives an empty
// text.
class CStudentLocalizedText {
public:
    static QString text(const QString& strKey);
};

}  // namespace orlune
