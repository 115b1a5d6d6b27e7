#include "app/TeacherHelp.h"

#include <QDesktopServices>
#include <QLocale>
#include <QStringList>

#include <string>

#include "OrluneLogger.h"

#ifndef ORLUNE_TEACHER_HELP_HOST
#define ORLUNE_TEACHER_HELP_HOST ""
#endif

namespace orlune {

CTeacherHelp CTeacherHelp::FromBuild() {
    CTeacherHelp help;
    help.strHost = QStringLiteral(ORLUNE_TEACHER_HELP_HOST);
    return help;
}

QUrl CTeacherHelp::PageUrl(const QString& strHost, const QString& strLanguageCode) {
    static const QStringList kLanguages{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
                                        QStringLiteral("fr"), QStringLiteral("nl")};
    const QString strCode = kLanguages.contains(strLanguageCode) ? strLanguageCode : QStringLiteral("en");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(strHost);
    url.setPath(QStringLiteral("/edu/help/mac/") + strCode + QStringLiteral("/index.html"));
    return url;
}

bool CTeacherHelp::open(const char* pszCaller) const {
    if (strHost.isEmpty()) {
        LogError(std::string(pszCaller) + " - no help host set");
        return false;
    }
    const QString strLanguage = languageCode ? languageCode() : QLocale::languageToCode(QLocale().language());
    const QUrl url = PageUrl(strHost, strLanguage);
    if (openUrl)
        openUrl(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

}  // namespace orlune
