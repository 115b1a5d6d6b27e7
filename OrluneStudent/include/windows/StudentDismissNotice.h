#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "queue/OrluneNotificationCenter.h"

namespace orlune {

// What the student sees when the teacher sends the student out of the
// classroom for a while: a small window of its own with the text and an OK
// button, in the middle of the screen, raised above the program the student
// works in and activated. A window of its own, transient for nothing: a
// dialog would be stacked with this program's windows only, behind the
// program the student works in, and would go when they are minimised.
//
// The text wraps at the width the title needs, widened where its last line
// would hold a word alone. The notice goes by itself once the student is in
// a classroom again ("ClassroomConnected" on the centre), as it no longer
// says what is so. Main thread only.
class CStudentDismissNotice : public QWidget {
public:
    explicit CStudentDismissNotice(const std::shared_ptr<COrluneNotificationCenter>& spCenter);
    ~CStudentDismissNotice() override;

    // Shows the text (again), centred on the screen, and activates the notice.
    void showText(const QString& strText);

    QLabel* textLabel() const { return m_pText; }

private:
    void fitText();

    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecTokens;
    QLabel* m_pText = nullptr;
};

}  // namespace orlune
