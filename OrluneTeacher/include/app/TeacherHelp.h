#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace orlune {

// The teacher application's online help: one web page per language ("de",
// "en", "es", "fr", "nl"; any other language gets the English page) on the
// help host, opened in the desktop's browser. The classroom manager's Help
// button and the main window's Help menu item both open it. Main thread only.
struct CTeacherHelp {
    // The host of the online help (empty: help opens nothing).
    QString strHost;
    // The teacher's language as a two-letter code (null: the locale's).
    std::function<QString()> languageCode;
    // null: the desktop's browser
    std::function<void(const QUrl&)> openUrl;

    // The host the program was built with (the ORLUNE_TEACHER_HELP_HOST
    // build setting), the locale's language and the desktop's browser.
    static CTeacherHelp FromBuild();
    // The help page for a language code.
    static QUrl PageUrl(const QString& strHost, const QString& strLanguageCode);
    // Opens the page for the teacher's language; false, with an ERROR line
    // naming strCaller, when no host is set.
    bool open(const char* pszCaller) const;
};

}  // namespace orlune
