#include "windows/StudentLocalizedText.h"

#include <QHash>

#include "settings/OrluneStartupTypeTexts.h"

namespace orlune {

QString CStudentLocalizedText::text(const QString& strKey) {
    namespace startup = startup_type_texts;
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
        {QStringLiteral("ID_Startup_Always"), QString::fromUtf8(startup::kAlwaysLabel)},
        {QStringLiteral("ID_Startup_Always_Text"), QString::fromUtf8(startup::kAlwaysText)},
        {QStringLiteral("ID_Startup_At_Login"), QString::fromUtf8(startup::kAtLoginLabel)},
        {QStringLiteral("ID_Startup_At_Login_Text"), QString::fromUtf8(startup::kAtLoginText)},
        {QStringLiteral("ID_Startup_Manually"), QString::fromUtf8(startup::kManualLabel)},
        {QStringLiteral("ID_Startup_Manually_Text"), QString::fromUtf8(startup::kManualText)},
        {QStringLiteral("ID_Version"), QStringLiteral("Version %1")},
        {QStringLiteral("ID_Demo_Window_Title"), QStringLiteral("Screen shown by your teacher")},
    };
    return s_texts.value(strKey);
}

}  // namespace orlune
