#pragma once

#include <QColor>
#include <QWidget>

namespace orlune {

// A plain view that fills what it repaints with one colour (alpha included).
class CColoredView : public QWidget {
public:
    explicit CColoredView(QWidget* pParent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QColor m_backgroundColor{Qt::transparent};
};

}  // namespace orlune
