#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace orlune {

// The width a top-level window needs for the window manager to show its
// whole title: the title in the frame's font (bold, as managers often draw
// it) beside the window's icon and its buttons, each about a line high.
int TitleFitWidth(const QString& strTitle);

// The width to wrap a text at, between nMinWidth and nMaxWidth: nMinWidth,
// unless the text's last line would hold a single word there; then the
// narrowest width at which the text takes a line less, as often as needed
// and as far as nMaxWidth allows (a word alone that even nMaxWidth leaves
// stays).
int BalancedWrapWidth(const QFont& font, const QString& strText, int nMinWidth, int nMaxWidth);

// Moves a top-level window so that its frame is centred over another
// window, or over the available area of the screen the other window is on
// (the primary screen without one), kept inside that screen's available
// area. The window's size is taken as it is now.
void CentreWindow(QWidget& window, const QWidget* pOver = nullptr);

// A window's geometry (without its frame) made to fit an area with the
// frame around it: each side shrunk as needed, never below minimum, and the
// whole moved as little as needed for the frame to lie inside the area (its
// top-left corner kept inside when even the minimum does not fit).
QRect FitFrameIntoArea(const QRect& window, const QMargins& frame, const QRect& area, const QSize& minimum);

// Fits a shown top-level window, with the frame the window manager gave it
// (none yet: the window alone), into the available area of its screen.
void FitWindowIntoScreen(QWidget& window);

}  // namespace orlune
