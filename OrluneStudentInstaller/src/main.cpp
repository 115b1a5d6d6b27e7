// orlune-student-options: the student installer's options page as a small
// window, or, given arguments, its command-line form.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CMessageBoxPresenter.h"
#include "OptionsCommandLine.h"
#include "OptionsPane.h"
#include "settings/OrluneMachineFile.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::vector<std::string> vecArgs(argv + 1, argv + argc);
        COptionsStore store(COrluneMachineFile::GetPath(), QDir::homePath().toStdString());
        return RunOptionsCommandLine(vecArgs, store, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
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
