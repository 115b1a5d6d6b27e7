#include "WindowPlacement.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <QWidget>

#include <algorithm>

namespace orlune {

namespace {

struct CWrap {
    int nLines = 0;
    // Words on the last line.
    int nLastWords = 0;
};

// How the text wraps at a width, at word boundaries as a word-wrapping
// label wraps it.
CWrap Wrap(const QFont& font, const QString& strText, int nWidth) {
    QTextLayout layout(strText, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    CWrap wrap;
    QString strLast;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(nWidth);
        ++wrap.nLines;
        strLast = strText.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    wrap.nLastWords = static_cast<int>(strLast.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    return wrap;
}

// The narrowest width in [nLow, nHigh] at which the text takes at most
// nLines lines; nHigh when none does.
int NarrowestFor(const QFont& font, const QString& strText, int nLines, int nLow, int nHigh) {
    while (nLow < nHigh) {
        const int nMiddle = nLow + (nHigh - nLow) / 2;
        if (Wrap(font, strText, nMiddle).nLines <= nLines)
            nHigh = nMiddle;
        else
            nLow = nMiddle + 1;
    }
    return nHigh;
}

}  // namespace

int TitleFitWidth(const QString& strTitle) {
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    constexpr int kFrameButtons = 6;
    return metrics.horizontalAdvance(strTitle) + kFrameButtons * metrics.height();
}

int BalancedWrapWidth(const QFont& font, const QString& strText, int nMinWidth, int nMaxWidth) {
    nMinWidth = std::max(1, nMinWidth);
    nMaxWidth = std::max(nMinWidth, nMaxWidth);
    const int nFewest = Wrap(font, strText, nMaxWidth).nLines;
    int nWidth = nMinWidth;
    CWrap wrap = Wrap(font, strText, nWidth);
    // One line less while the last line is a word alone and a wider width
    // allowed has fewer lines.
    while (wrap.nLines > 1 && wrap.nLastWords < 2 && wrap.nLines > nFewest) {
        nWidth = NarrowestFor(font, strText, wrap.nLines - 1, nWidth, nMaxWidth);
        wrap = Wrap(font, strText, nWidth);
    }
    return nWidth;
}

void CentreWindow(QWidget& window, const QWidget* pOver) {
    const QWidget* pReference = pOver != nullptr && pOver->isVisible() ? pOver->window() : nullptr;
    QScreen* pScreen = pReference != nullptr ? pReference->screen() : QGuiApplication::primaryScreen();
    if (pScreen == nullptr)
        return;
    const QRect area = pScreen->availableGeometry();
    const QRect over = pReference != nullptr ? pReference->frameGeometry() : area;
    // The frame is as large as the window until the window manager framed it.
    const QSize frame = window.frameGeometry().size().expandedTo(window.size());
    QPoint topLeft(over.center().x() - frame.width() / 2, over.center().y() - frame.height() / 2);
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
    window.move(topLeft);
}

QRect FitFrameIntoArea(const QRect& window, const QMargins& frame, const QRect& area, const QSize& minimum) {
    const int nFrameWidth = frame.left() + frame.right();
    const int nFrameHeight = frame.top() + frame.bottom();
    const QSize size(std::max(minimum.width(), std::min(window.width(), area.width() - nFrameWidth)),
                     std::max(minimum.height(), std::min(window.height(), area.height() - nFrameHeight)));
    // The frame's top-left corner, moved inside as far as the size allows.
    QPoint corner(window.x() - frame.left(), window.y() - frame.top());
    corner.setX(std::min(corner.x(), area.x() + area.width() - (size.width() + nFrameWidth)));
    corner.setY(std::min(corner.y(), area.y() + area.height() - (size.height() + nFrameHeight)));
    corner.setX(std::max(corner.x(), area.x()));
    corner.setY(std::max(corner.y(), area.y()));
    return {QPoint(corner.x() + frame.left(), corner.y() + frame.top()), size};
}

void FitWindowIntoScreen(QWidget& window) {
    QScreen* pScreen = window.screen();
    if (pScreen == nullptr)
        return;
    const QWindow* pHandle = window.windowHandle();
    const QMargins frame = pHandle != nullptr ? pHandle->frameMargins() : QMargins();
    const QRect fitted = FitFrameIntoArea(window.geometry(), frame, pScreen->availableGeometry(), window.minimumSize());
    if (fitted.size() != window.size())
        window.resize(fitted.size());
    // A top-level window's move places its frame.
    const QPoint corner(fitted.x() - frame.left(), fitted.y() - frame.top());
    if (fitted.topLeft() != window.geometry().topLeft())
        window.move(corner);
}

}  // namespace orlune
