// orlune-student-script: runs one script command in the running student
// application over the session bus and prints its answer.
//
//   orlune-student-script CODE [ARGUMENT]   e.g. isCO, "isD ", CLCO "Ms Smith"
//   orlune-student-script --reopen
//   orlune-student-script --bring-to-front
//
// A bool answer prints "true" or "false", a string is printed as it is.
// Exit status 0 on an answer, 1 when the application did not answer, 2 on
// wrong use.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

#include "conversions/OrluneScriptAnswer.h"
#include "scripting/StudentScriptService.h"

using orlune::CStudentScriptService;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: orlune-student-script CODE [ARGUMENT] | --reopen | --bring-to-front\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "orlune-student-script: no session bus\n");
        return 1;
    }
    if (args.at(0) == QLatin1String("--reopen")) {
        return CStudentScriptService::CallReopen(bus) ? 0 : 1;
    }
    if (args.at(0) == QLatin1String("--bring-to-front")) {
        return CStudentScriptService::PostBringToFront(bus) ? 0 : 1;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(CStudentScriptService::kServiceName, CStudentScriptService::kObjectPath,
                                       CStudentScriptService::kInterface, QStringLiteral("Command"));
    call << args.at(0) << (args.size() > 1 ? args.at(1) : QString());
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "orlune-student-script: %s\n", qPrintable(reply.errorMessage()));
        return 1;
    }
    std::printf("%s\n", qPrintable(orlune::ScriptAnswerText(reply.arguments().at(0))));
    return 0;
}
