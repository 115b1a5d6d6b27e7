#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

#include "displays/ITeacherSelectDisplayController.h"
#include "displays/TeacherSelectDisplayDelegate.h"

namespace orlune {

// The display chooser: when the teacher's computer has several displays, a
// modal window shows a picture of each side by side; the teacher picks one
// and presses Start, and the completion receives its index on a later turn
// of the main loop. With one display it answers 0 at once without a window;
// closing the window answers nothing. The chosen index is kept for the main
// window (selectedDisplayIndex). Main thread only.
class TeacherSelectDisplayController : public ITeacherSelectDisplayController {
public:
    struct CDependencies {
        // The window the chooser is centred over (null or none: the screen).
        std::function<QWidget*()> mainWindow;
        TeacherSelectDisplayDelegate::DisplayMaker makeDisplay;
    };

    explicit TeacherSelectDisplayController(CDependencies deps = {});
    ~TeacherSelectDisplayController() override;
    TeacherSelectDisplayController(const TeacherSelectDisplayController&) = delete;
    TeacherSelectDisplayController& operator=(const TeacherSelectDisplayController&) = delete;

    // Returns once the teacher chose or closed the window (or at once with
    // one display, after calling the completion).
    void selectDisplayForCapture(Completion completion) override;
    int selectedDisplayIndex() override { return m_nSelectedDisplayIndex; }

    // 0 to 255; 0 without a display object.
    int numberOfDisplays();
    // The Start button.
    void startDemo();
    // The teacher closed the window.
    void windowWillClose();

    // The window, made on first use.
    QDialog* window();
    std::shared_ptr<TeacherSelectDisplayDelegate> collectionDelegate() const { return m_spCollectionDelegate; }
    QPushButton* startButton() const { return m_pStartButton; }
    // Where a window of that size goes: centred over the main window's frame,
    // or over the screen's available area without one.
    static QPoint placeWindow(const QRect& mainWindow, const QSize& window);

private:
    class CWindow;

    CDependencies m_deps;
    std::shared_ptr<TeacherSelectDisplayDelegate> m_spCollectionDelegate;
    Completion m_completionBlock;
    int m_nSelectedDisplayIndex = 0;
    bool m_bChosen = false;
    std::unique_ptr<CWindow> m_upWindow;
    QPointer<QPushButton> m_pStartButton;
};

}  // namespace orlune
