#pragma once

#include <QString>
#include <QVariant>

namespace orlune {

// The text a script client prints for an application's answer: "true" or
// "false" for a bool, the value itself for anything else (a number, a text).
// An answer still wrapped as a D-Bus variant is unwrapped first.
QString ScriptAnswerText(const QVariant& answer);

}  // namespace orlune
