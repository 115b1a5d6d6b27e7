#include "windows/StudentPictures.h"

#include <QtGlobal>

#include <mutex>

// The resources live in a static library, so nothing would register them
// unless asked to; Q_INIT_RESOURCE must be called outside any namespace.
static void RegisterStudentPictures() {
    Q_INIT_RESOURCE(StudentPictures);
}

namespace orlune {

QPixmap CStudentPictures::picture(const QString& strName) {
    static std::once_flag s_registered;
    std::call_once(s_registered, RegisterStudentPictures);
    return QPixmap(QStringLiteral(":/student/%1.png").arg(strName));
}

}  // namespace orlune
