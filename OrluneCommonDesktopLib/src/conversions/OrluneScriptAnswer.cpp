#include "conversions/OrluneScriptAnswer.h"

#include <QDBusVariant>

namespace orlune {

QString ScriptAnswerText(const QVariant& answer) {
    QVariant value = answer;
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

}  // namespace orlune
