#include "windows/StudentLocalizedText.h"

#include <QHash>

namespace orlune {

QString CStudentLocalizedText::text(const QString& strKey) {
    static const QHash<QString, QString> s_texts = {
        {QStringLiteral("ID_Not_Connected"), QStringLiteral("You are not connected to a classroom.")},
        {QStringLiteral("ID_Connecting"), QStringLiteral("Connecting...")},
        {QStringLiteral("ID_Connected"), QStringLiteral("Connected")},
        {QStringLiteral("ID_Button_Connect_Barred"), QStringLiteral("Join in %1")},
        {QStringLiteral("ID_Button_Connect"), QStringLiteral("Join")},
        {QStringLiteral("ID_Button_Disconnect"), QStringLiteral("Leave")},
        {QStringLiteral("ID_Application_Name"), QStringLiteral("Orlune Student")},
        {QStringLiteral("ID_Classrooms_Available_Connected"), QStringLiteral("Other classrooms available")},
        {QStringLiteral("ID_No_Classrooms_Available_Connected"), QStringLiteral("No other classrooms available")},
        {QStringLiteral("ID_Classrooms_Available_Not_Connected"), QStringLiteral("Classrooms available")},
        {QStringLiteral("ID_No_Classrooms_Available_Not_Connected"), QStringLiteral("No classrooms available")},
        {QStringLiteral("ID_Preferences_Startup"), QStringLiteral("Startup")},
        {QStringLiteral("ID_Preferences_About"), QStringLiteral("About")},
        {QStringLiteral("ID_Startup_Title"), QStringLiteral("When should Orlune Student start on this computer?")},
        {QStringLiteral("ID_Startup_Before_Login"), QStringLiteral("Before anyone logs in, and it cannot be quit")},
        {QStringLiteral("ID_Startup_At_Login"), QStringLiteral("When a user logs in")},
        {QStringLiteral("ID_Startup_Manually"), QStringLiteral("Only when a user starts it")},
        {QStringLiteral("ID_Version"), QStringLiteral("Version %1")},
        {QStringLiteral("ID_Demo_Window_Title"), QStringLiteral("Screen shown by your teacher")},
    };
    return s_texts.value(strKey);
}

}  // namespace orlune
