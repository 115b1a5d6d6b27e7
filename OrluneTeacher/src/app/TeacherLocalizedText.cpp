#include "app/TeacherLocalizedText.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

#include "OrluneLogger.h"

namespace orlune {

QString CTeacherLocalizedText::text(const QString& strKey) {
    static const QHash<QString, QString> s_texts = {
        {QStringLiteral("ID_WINDOW_TITLE"), QStringLiteral("Orlune Teacher")},
        {QStringLiteral("ID_CLOSE"), QStringLiteral("Close")},
        {QStringLiteral("ID_EMPTY_CLASSROOM_ALERT"),
         QStringLiteral("This classroom has no students yet. Add the students' computers from the network.")},
        {QStringLiteral("ID_EMPTY_CLASSROOM_ACTION"), QStringLiteral("Add students")},
        {QStringLiteral("ID_ALERT_NO_DEFAULT"), QStringLiteral("No classroom is set as the default.")},
        {QStringLiteral("ID_BUTTON_START_CLASSROOM"), QStringLiteral("Start Class")},
        {QStringLiteral("ID_BUTTON_STOP_CLASSROOM"), QStringLiteral("Stop Class")},
        {QStringLiteral("ID_TOOLTIP_START_CLASS"), QStringLiteral("Start the classroom")},
        {QStringLiteral("ID_TOOLTIP_STOP_CLASS"), QStringLiteral("Stop the classroom")},
        {QStringLiteral("ID_TOOLTIP_START_DEMO"), QStringLiteral("Show your screen to the students")},
        {QStringLiteral("ID_TOOLTIP_STOP_DEMO"), QStringLiteral("Stop showing your screen")},
        {QStringLiteral("ID_TOOLTIP_START_ATTENTION"), QStringLiteral("Ask for the students' attention")},
        {QStringLiteral("ID_TOOLTIP_STOP_ATTENTION"), QStringLiteral("Give the students their screens back")},
        {QStringLiteral("ID_TOOLTIP_START_LOCK_WEB"), QStringLiteral("Block web browsing")},
        {QStringLiteral("ID_TOOLTIP_STOP_LOCK_WEB"), QStringLiteral("Allow web browsing")},
        {QStringLiteral("ID_NO_OF_STUDENTS_DISCONNECTED"), QStringLiteral("The class has not started")},
        {QStringLiteral("ID_NO_OF_STUDENTS_EMPTY"), QStringLiteral("No students connected")},
        {QStringLiteral("ID_NO_OF_STUDENTS_SELECTED"), QStringLiteral("%1 of %2 students selected")},
        {QStringLiteral("ID_NO_OF_STUDENTS"), QStringLiteral("%1 %2 connected")},
        {QStringLiteral("ID_TEXT_STUDENT_SINGULAR"), QStringLiteral("student")},
        {QStringLiteral("ID_TEXT_STUDENT_PLURAL"), QStringLiteral("students")},
        {QStringLiteral("ID_CONFIRM_SHUTDOWN"),
         QStringLiteral("Shut down the selected students' computers? Unsaved work on them will be lost.")},
        {QStringLiteral("ID_CONFIRM_RESTART"),
         QStringLiteral("Restart the selected students' computers? Unsaved work on them will be lost.")},
        {QStringLiteral("ID_CONFIRM_LOG_OFF"),
         QStringLiteral("Log the selected students out? Unsaved work on their computers will be lost.")},
        {QStringLiteral("ID_BUTTON_CANCEL"), QStringLiteral("Cancel")},
        {QStringLiteral("ID_BUTTON_SHUTDOWN"), QStringLiteral("Shut Down")},
        {QStringLiteral("ID_BUTTON_RESTART"), QStringLiteral("Restart")},
        {QStringLiteral("ID_BUTTON_LOG_OFF"), QStringLiteral("Log Off")},
        {QStringLiteral("ID_BUTTON_REMOVE"), QStringLiteral("Remove")},
        {QStringLiteral("ID_YES"), QStringLiteral("Yes")},
        {QStringLiteral("ID_NO"), QStringLiteral("No")},
        {QStringLiteral("ID_OK"), QStringLiteral("OK")},
        {QStringLiteral("ID_DELETE"), QStringLiteral("Delete")},
        {QStringLiteral("ID_CANCEL"), QStringLiteral("Cancel")},
        {QStringLiteral("ID_HEADER_ALL_CLASSROOMS"), QStringLiteral("All Classrooms")},
        {QStringLiteral("ID_ALERT_NO_NAME"), QStringLiteral("Please give the classroom a name.")},
        {QStringLiteral("ID_ALERT_UNIQUE_NAME"),
         QStringLiteral("A classroom with this name exists already. Please choose another name.")},
        {QStringLiteral("ID_ALERT_DEFAULT_EXISTS"),
         QStringLiteral("\"%1\" is the default classroom now. Change the default classroom?")},
        {QStringLiteral("ID_ALERT_CLASSROOM_NOT_SAVED"),
         QStringLiteral("The classroom could not be saved. Your changes are not stored.")},
        {QStringLiteral("ID_ALERT_OPEN_ANOTHER"), QStringLiteral("\"%1\" is running. Stop it and open \"%2\"?")},
        {QStringLiteral("ID_ALERT_DELETE_CONFIRM"), QStringLiteral("Delete this classroom and its list of students?")},
        {QStringLiteral("ID_ALERT_DELETE_DEFAULT"),
         QStringLiteral("This is the default classroom. Delete it and its list of students?")},
        {QStringLiteral("ID_ALERT_RENAME_RUNNING"), QStringLiteral("A running classroom cannot be renamed.")},
        {QStringLiteral("ID_SEARCH_COMPUTERS"), QStringLiteral("Search")},
        {QStringLiteral("ID_TEXT_ADD_COMPUTER_BLUE"), QStringLiteral("Add a computer")},
        {QStringLiteral("ID_TEXT_ADD_COMPUTER_NORMAL"), QStringLiteral(" by the name typed in the search field.")},
        {QStringLiteral("ID_SHOWCASE_WINDOW_TITLE"), QStringLiteral("Showcase: %1")},
        {QStringLiteral("ID_SHOWCASE_WINDOW_TITLE_UNNAMED"), QStringLiteral("Showcase")},
        {QStringLiteral("ID_TEXT_NO_NETWORK_BROWSING"),
         QStringLiteral("Computers nearby cannot be listed here: type a computer's name to add it.")},
        {QStringLiteral("ID_TEXT_ALERT_COMPUTER_NOT_FOUND"),
         QStringLiteral("No computer named \"%1\" was found on the network.")},
        {QStringLiteral("ID_SELECT_DISPLAY_TITLE"), QStringLiteral("Choose the display to show")},
        {QStringLiteral("ID_BUTTON_START_DEMO"), QStringLiteral("Start")},
        {QStringLiteral("ID_ALERT_DEMO_SCREEN_TOO_LARGE"),
         QStringLiteral("Your screen (%1 x %2 pixels) is too large to show to the students. Lower its resolution and "
                        "start the demo again.")},
    };
    return s_texts.value(strKey);
}

QString CTeacherLocalizedText::text(const char* szKey) {
    return text(QString::fromLatin1(szKey));
}

QString CTeacherLocalizedText::countText(const QString& strKey, int nCount) {
    // The source texts, as the translation source names them.
    static const QHash<QString, const char*> s_sources = {
        {QStringLiteral("ID_TEXT_CLASSROOMS_NUMBER"), QT_TRANSLATE_NOOP("CTeacherLocalizedText", "%n classroom(s)")},
        {QStringLiteral("ID_CONFIRM_REMOVE_STUDENTS"),
         QT_TRANSLATE_NOOP("CTeacherLocalizedText", "Remove %n student(s) from this classroom for good?")},
    };
    const auto found = s_sources.constFind(strKey);
    if (found == s_sources.constEnd())
        return {};
    // Loaded once; installed into the application object the first time a
    // text is asked for while it exists.
    static QTranslator s_translator;
    static const bool s_bLoaded = [] {
        const bool bLoaded = s_translator.load(QStringLiteral(":/orlune/i18n/orlune-teacher_en.qm"));
        if (!bLoaded)
            LogError("CTeacherLocalizedText: the built-in English texts could not be loaded");
        return bLoaded;
    }();
    static const QCoreApplication* s_pInstalledIn = nullptr;
    if (s_bLoaded && QCoreApplication::instance() != nullptr && s_pInstalledIn != QCoreApplication::instance() &&
        QCoreApplication::installTranslator(&s_translator)) {
        s_pInstalledIn = QCoreApplication::instance();
    }
    return QCoreApplication::translate("CTeacherLocalizedText", found.value(), nullptr, nCount);
}

}  // namespace orlune
