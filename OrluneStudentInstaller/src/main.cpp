// orlune-student-options: the student installer's options page as a small
// window, or, given arguments, its command-line form. Without arguments and
// without a display to open the window on, it says so, names the
// command-line form and exits with status 2.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CMessageBoxPresenter.h"
#include "OptionsCommandLine.h"
#include "OptionsPane.h"
#include "settings/OrluneMachineFile.h"

namespace {

constexpr int kNoDisplayStatus = 2;

// A platform named by the caller is taken as it is; else the page needs an
// X11 or Wayland display to open.
bool MayHaveDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QtMessageHandler g_previousHandler = nullptr;

// While the application opens its display: Qt ends the process when no
// platform opens (over SSH with a stale DISPLAY, for one); the notice and
// its status take the place of that abort. Other messages pass on.
void OnMessageWhileOpening(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage) {
    if (eType == QtFatalMsg) {
        WriteNoDisplayNotice(std::cerr);
        std::cerr.flush();
        std::_Exit(kNoDisplayStatus);
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(eType, context, strMessage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::vector<std::string> vecArgs(argv + 1, argv + argc);
        COptionsStore store(COrluneMachineFile::GetPath(), QDir::homePath().toStdString());
        return RunOptionsCommandLine(vecArgs, store, std::cout, std::cerr);
    }
    if (!MayHaveDisplay()) {
        WriteNoDisplayNotice(std::cerr);
        return kNoDisplayStatus;
    }
    g_previousHandler = qInstallMessageHandler(OnMessageWhileOpening);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    QDialog dialog;
    auto pPresenter = std::make_shared<CMessageBoxPresenter>(&dialog);
    auto* pPane =
        new OptionsPane(COptionsStore(COrluneMachineFile::GetPath(), QDir::homePath().toStdString()), pPresenter);
    auto* pButtons = new QDialogButtonBox(&dialog);
    QPushButton* pBack = pButtons->addButton(QDialogButtonBox::tr("Go Back"), QDialogButtonBox::RejectRole);
    QPushButton* pContinue = pButtons->addButton(QDialogButtonBox::tr("Continue"), QDialogButtonBox::AcceptRole);
    auto* pLayout = new QVBoxLayout(&dialog);
    pLayout->addWidget(pPane);
    pLayout->addWidget(pButtons);
    dialog.setWindowTitle(pPane->title());
    QObject::connect(pBack, &QPushButton::clicked, &dialog, [&] {
        pPane->didExitPane(OptionsPane::Direction::Backward);
        dialog.reject();
    });
    QObject::connect(pContinue, &QPushButton::clicked, &dialog, [&] {
        pPane->didExitPane(OptionsPane::Direction::Forward);
        dialog.accept();
    });
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
