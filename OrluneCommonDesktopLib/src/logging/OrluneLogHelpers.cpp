#include "logging/OrluneLogHelpers.h"

#include <QStringDecoder>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune_utils {

namespace {

bool IsValidUtf8(const std::string& strText) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(QByteArrayView(strText.data(), static_cast<qsizetype>(strText.size())));
    return !decoder.hasError();
}

void LogError(const std::error_code& error, const char* szContext, orlune::log_severity_level level) {
    ORLUNE_GUARDED_VOID([&] {
        const std::string strDescription = error.message();
        if (!IsValidUtf8(strDescription)) {
            orlune::LogError("Invalid error description string");
            return;
        }
        GetOrluneLogger()->LogMessage(std::string(szContext != nullptr ? szContext : "") + " " + strDescription, level);
    });
}

}  // namespace

void LogNSError(const std::error_code& error, const char* szContext) {
    LogError(error, szContext, orlune::eError);
}

void LogNSErrorAsWarning(const std::error_code& error, const char* szContext) {
    LogError(error, szContext, orlune::eWarning);
}

void LogNSErrorAsInfo(const std::error_code& error, const char* szContext) {
    LogError(error, szContext, orlune::eInfo);
}

void LogNSStringInfo(const char* szLabel, const QString& strText, const char* szContext) {
    ORLUNE_GUARDED_VOID([&] {
        orlune::LogInfo(std::string(szContext != nullptr ? szContext : "") + " " + (szLabel != nullptr ? szLabel : "") +
                        ": " + strText.toStdString());
    });
}

}  // namespace orlune_utils
