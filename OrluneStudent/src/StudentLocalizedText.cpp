#include "StudentLocalizedText.h"

#include <QHash>

namespace orlune {

QString CStudentLocalizedText::text(const QString& strKey) {
    static const QHash<QString, QString> s_texts = {
        {QStringLiteral("ID_Not_Connected"), QStringLiteral("You are not connected to a classroom.")},
        {QStringLiteral("ID_Connecting"), QStringLiteral("Connecting...")},
        {QStringLiteral("ID_Button_Connect"), QStringLiteral("Join")},
        {QStringLiteral("ID_Button_Disconnect"), QStringLiteral("Leave")},
        {QStringLiteral("ID_Application_Name"), QStringLiteral("Orlune Student")},
        {QStringLiteral("ID_Classrooms_Available_Connected"), QStringLiteral("Other classrooms available")},
        {QStringLiteral("ID_No_Classrooms_Available_Connected"), QStringLiteral("No other classrooms available")},
        {QStringLiteral("ID_Classrooms_Available_Not_Connected"), QStringLiteral("Classrooms available")},
        {QStringLiteral("ID_No_Classrooms_Available_Not_Connected"), QStringLiteral("No classrooms available")},
    };
    return s_texts.value(strKey);
}

}  // namespace orlune
