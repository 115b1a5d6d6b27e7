#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QMetaObject>
#include <QStackedWidget>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "system/StudentHelperController.h"

class QCloseEvent;

namespace orlune {

// The student preferences window: a toolbar of tabs (tags from 100 up) over
// their pages, and on the first page three radio buttons for the machine's
// startup type (ids 1-3 for types 0-2). Choosing another type asks the
// helper client to change it; the radios are disabled until the answer, and
// a failure shows the type still in force again. After a change the shell's
// callback sets up its signal handling for the new type.
//
// The window is made once and kept; closing it hides it and ends the helper
// client of that showing (which removes the helper if it was installed for
// it). Main thread only.
class CStudentPreferencesWindowController : public QWidget {
public:
    static constexpr int kFirstTabTag = 100;

    // The helper controllers made for each showing get the limits given.
    explicit CStudentPreferencesWindowController(QWidget* pParent = nullptr,
                                                 CStudentHelperController::Limits helperLimits = {});
    ~CStudentPreferencesWindowController() override;

    // Shows the window at its natural size, centred over the given window
    // while that one is shown, else on the screen, and brings it to the
    // front. The shell calls windowDidPresent afterwards.
    void showCentredOver(const QWidget* pOver);
    // Called by the shell after showing the window.
    void windowDidPresent();
    void onRadioClick(int nTag);
    void onToolbarClick(QAction* pItem);
    void cleanWindow();
    void appWillTerminate();

    void setStartupTypeChangedCallback(std::function<void()> callback) { m_onStartupTypeChanged = std::move(callback); }

    int startupMode() const { return m_nStartupMode; }
    QButtonGroup* radioGroup() const { return m_pRadioGroup; }
    QToolBar* toolbar() const { return m_pToolbar; }
    const std::vector<QAction*>& toolbarItems() const { return m_vecToolbarItems; }
    QStackedWidget* tabView() const { return m_pTabView; }
    const std::shared_ptr<CStudentHelperController>& helperController() const { return m_spHelperController; }
    bool isWaitingForHelper() const { return m_bWaiting; }

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void initTabWithData();
    void addTab(const QString& strLabelKey, QWidget* pPage);
    QWidget* makeStartupPage();
    QWidget* makeAboutPage();
    void selectRadio(int nTag);
    void setWaiting(bool bWaiting);

    int m_nStartupMode = 1;
    QButtonGroup* m_pRadioGroup = nullptr;
    QToolBar* m_pToolbar = nullptr;
    std::vector<QAction*> m_vecToolbarItems;
    QStackedWidget* m_pTabView = nullptr;
    const CStudentHelperController::Limits m_helperLimits;
    std::shared_ptr<CStudentHelperController> m_spHelperController;
    std::function<void()> m_onStartupTypeChanged;
    QMetaObject::Connection m_terminateConnection;
    bool m_bWaiting = false;
};

}  // namespace orlune
