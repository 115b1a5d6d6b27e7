#pragma once

#include <QLabel>
#include <QString>

namespace orlune {

// A one-line text field for names of any length: it shows its full text
// when that fits and otherwise the text cut at the right with an ellipsis,
// so a long name never pushes its neighbours out of the window. It may be
// made as narrow as a few characters. Main thread only.
class CElidingLabel : public QLabel {
public:
    explicit CElidingLabel(QWidget* pParent = nullptr);

    void setFullText(const QString& strText);
    QString fullText() const { return m_strFullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void elide();

    QString m_strFullText;
};

}  // namespace orlune
