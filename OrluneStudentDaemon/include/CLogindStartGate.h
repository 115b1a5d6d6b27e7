#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "IStartGate.h"
#include "OrluneStudentDaemonLimits.h"

class QSocketNotifier;
struct sd_bus;
struct sd_bus_slot;

// The start gate from logind on the system bus. A shutdown is in progress
// while the Manager's PreparingForShutdown is true, or, when it cannot be
// read, from its PrepareForShutdown(true) signal until PrepareForShutdown(false);
// the user's session is closing while its State is "closing". Both are read
// at each question: logind announces neither property's changes. The signal
// PrepareForShutdown(false) calls the reopened handler. Questions wait at
// most kLogindCallTimeout (OrluneStudentDaemonLimits.h) for logind's answer.
class CLogindStartGate : public IStartGate {
public:
    // Null (with an ERROR line) without a system bus.
    static std::unique_ptr<CLogindStartGate> Create();
    ~CLogindStartGate() override;
    CLogindStartGate(const CLogindStartGate&) = delete;
    CLogindStartGate& operator=(const CLogindStartGate&) = delete;

    std::optional<std::string> WhyNotNow(const CConsoleUser& user) override;
    void SetReopenedHandler(std::function<void()> handler) override { m_reopened = std::move(handler); }

private:
    CLogindStartGate() = default;
    void OnReadable();
    bool ShuttingDown();
    std::optional<std::string> SessionState(const std::string& strSessionId);

    sd_bus* m_pBus = nullptr;
    sd_bus_slot* m_pMatch = nullptr;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pNotifier{nullptr, nullptr};
    // The last PrepareForShutdown said so.
    bool m_bShutdownSignalled = false;
    bool m_bCalledOff = false;
    std::function<void()> m_reopened;
    // Where later turns are queued; gone with the gate.
    QObject m_context;
};
