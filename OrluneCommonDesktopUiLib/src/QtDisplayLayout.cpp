#include "QtDisplayLayout.h"

#include <QGuiApplication>
#include <QScreen>

namespace orlune {

CQtDisplayLayout::CQtDisplayLayout() : m_pContext(std::make_unique<QObject>()) {
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (pApp == nullptr) {
        return;
    }
    QObject::connect(pApp, &QGuiApplication::screenAdded, m_pContext.get(), [this](QScreen* pScreen) {
        WatchScreen(pScreen);
        NotifyChanged();
    });
    QObject::connect(pApp, &QGuiApplication::screenRemoved, m_pContext.get(), [this](QScreen*) { NotifyChanged(); });
    QObject::connect(pApp, &QGuiApplication::primaryScreenChanged, m_pContext.get(),
                     [this](QScreen*) { NotifyChanged(); });
    for (QScreen* pScreen : QGuiApplication::screens()) {
        WatchScreen(pScreen);
    }
}

CQtDisplayLayout::~CQtDisplayLayout() = default;

std::vector<QRect> CQtDisplayLayout::Displays() const {
    std::vector<QRect> displays;
    QScreen* pPrimary = QGuiApplication::primaryScreen();
    if (pPrimary != nullptr) {
        displays.push_back(pPrimary->geometry());
    }
    for (QScreen* pScreen : QGuiApplication::screens()) {
        if (pScreen != pPrimary) {
            displays.push_back(pScreen->geometry());
        }
    }
    return displays;
}

QRect CQtDisplayLayout::PrimaryVisibleArea() const {
    QScreen* pPrimary = QGuiApplication::primaryScreen();
    return pPrimary != nullptr ? pPrimary->availableGeometry() : QRect();
}

void CQtDisplayLayout::SetChangedCallback(std::function<void()> callback) {
    m_changed = std::move(callback);
}

void CQtDisplayLayout::WatchScreen(QScreen* pScreen) {
    QObject::connect(pScreen, &QScreen::geometryChanged, m_pContext.get(), [this](const QRect&) { NotifyChanged(); });
}

void CQtDisplayLayout::NotifyChanged() {
    if (m_changed) {
        // A copy: the callback may replace itself.
        std::function<void()> changed = m_changed;
        changed();
    }
}

}  // namespace orlune
