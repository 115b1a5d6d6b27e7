#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace orlune {

// Brings SIGTERM and SIGQUIT into the main thread's event loop: while caught,
// the handler only writes the signal number into a pipe, and the callback
// runs on the main thread on a later turn of the loop. Released signals get
// their default action back. Signal dispositions are process-wide, so the
// process has at most one relay (made and used on the main thread).
class CStudentSignalRelay : public QObject {
public:
    using Callback = std::function<void(int nSignal)>;

    explicit CStudentSignalRelay(Callback callback);
    ~CStudentSignalRelay() override;

    // False when the pipe could not be made (the signals keep their action).
    bool Catch();
    // SIGTERM and SIGQUIT back to their default action.
    void Release();
    bool IsCatching() const { return m_bCatching; }
    // Signals handed to the callback so far.
    int DeliveredCount() const { return m_nDelivered; }

private:
    void Drain();

    Callback m_callback;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_bCatching = false;
    int m_nDelivered = 0;
};

}  // namespace orlune
