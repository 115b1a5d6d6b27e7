// orlune-bench-empty-window READY_FILE: the baseline of the student
// application's idle figures, an empty Qt widget program with one window.
// It creates READY_FILE once its window has painted, then waits in its event
// loop until it is ended.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

namespace {

// Writes the ready file at the window's first paint.
class CFirstPaint : public QObject {
public:
    CFirstPaint(QWidget* pWindow, QString strReadyFile) : m_pWindow(pWindow), m_strReadyFile(std::move(strReadyFile)) {}

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (!m_bDone && pWatched == m_pWindow && pEvent->type() == QEvent::Paint) {
            m_bDone = true;
            QFile file(m_strReadyFile);
            (void)file.open(QIODevice::WriteOnly);
        }
        return false;
    }

private:
    QWidget* m_pWindow;
    QString m_strReadyFile;
    bool m_bDone = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        return 2;
    }
    QWidget window;
    CFirstPaint reporter(&window, args.at(1));
    window.installEventFilter(&reporter);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
