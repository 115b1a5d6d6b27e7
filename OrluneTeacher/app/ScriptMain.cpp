// orlune-teacher-script: runs one script command in the running teacher
// application over the session bus and prints its answer.
//
//   orlune-teacher-script CODE [ARGUMENT]   e.g. isAT, "isD ", CLON "Class 4b", SELI "2, 0,7"
//
// A bool answer prints "true" or "false", a number or a text as it is.
// Exit status 0 on an answer, 1 when the application did not answer, 2 on
// wrong use.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

#include <cstdio>

#include "conversions/OrluneScriptAnswer.h"
#include "scripting/TeacherScriptService.h"

using orlune::TeacherScriptService;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: orlune-teacher-script CODE [ARGUMENT]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "orlune-teacher-script: no session bus\n");
        return 1;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(TeacherScriptService::kServiceName, TeacherScriptService::kObjectPath,
                                       TeacherScriptService::kInterface, QStringLiteral("Command"));
    call << args.at(0) << (args.size() > 1 ? QStringList{args.at(1)} : QStringList());
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "orlune-teacher-script: %s\n", qPrintable(reply.errorMessage()));
        return 1;
    }
    std::printf("%s\n", qPrintable(orlune::ScriptAnswerText(reply.arguments().at(0))));
    return 0;
}
