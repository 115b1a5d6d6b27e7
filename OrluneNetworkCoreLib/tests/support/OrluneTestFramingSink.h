#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "OrluneBaseSocket.h"
#include "OrluneSocketEvents.h"
#include "OrluneTestRecorder.h"

// A TCP socket sink for tests. By default it frames messages as the
// multipoint layer and the transport engines do: 11 minus the bytes so far
// until the header is complete, then the header's total size minus the bytes
// so far. Every call is recorded in one event list, in call order; an
// OnDataReceived or OnDataSent is recorded when it returns. Told to take
// views, it has them passed on to the same recording calls.
class COrluneTestFramingSink : public IOrluneSocketEvents {
public:
    enum class Kind { eConnect, eCompletion, eData, eSent, eError };

    struct Event {
        Kind m_eKind;
        // Completion: bytes so far; data and sent: the byte count.
        std::uint32_t m_nBytes = 0;
        orlune::NetworkErrorCategory m_eCategory{};
        orlune::ErrorCode m_eCode = orlune::eSuccess;
        std::string m_strText;
    };

    using Answer = std::function<std::uint32_t(std::uint32_t, const std::vector<std::uint8_t>&)>;

    // The framing rule of the layers above, unsigned 32-bit arithmetic.
    static std::uint32_t FramingRule(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer);

    void OnConnect(bool& startReceive) override;
    std::uint32_t OnReceiveCompletion(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) override;
    bool OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                        const std::shared_ptr<COrluneBaseSocket>& socket) override;
    bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) override;
    void OnTimer() override {}
    bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                        const std::string& text) override;
    bool TakesViews() const override;
    std::uint32_t OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) override;
    bool OnDataReceivedView(std::span<const std::uint8_t> message,
                            const std::shared_ptr<COrluneBaseSocket>& socket) override;

    using DataAction = std::function<void(const std::shared_ptr<COrluneBaseSocket>&)>;
    using ErrorAction = std::function<void(const Event&)>;

    void SetStartReceive(bool start);
    void SetTakesViews(bool views);
    // How many calls came as views.
    std::size_t CountViews() const;
    void SetAnswer(Answer answer);
    // Run inside the event, on the I/O thread, before it is recorded.
    void SetOnData(DataAction action);
    void SetOnError(ErrorAction action);

    bool WaitFor(const std::function<bool(const COrluneTestFramingSink&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Read inside WaitFor's predicate or once the socket is quiet.
    std::vector<Event> m_vecEvents;
    std::vector<std::vector<std::uint8_t>> m_vecMessages;
    std::vector<std::shared_ptr<COrluneBaseStorage>> m_vecSentStorages;

    // Thread-safe copies and counts.
    std::vector<Event> Events() const;
    // The eError events, in order.
    std::vector<Event> Errors() const;
    std::vector<std::vector<std::uint8_t>> Messages() const;
    std::size_t Count(Kind kind) const;
    std::size_t CountErrors(orlune::NetworkErrorCategory category) const;
    std::size_t CountLocked(Kind kind) const;
    std::size_t CountErrorsLocked(orlune::NetworkErrorCategory category) const;

private:
    void Record(Event event);

    COrluneTestRecorder m_recorder;
    bool m_bStartReceive = true;
    bool m_bTakesViews = false;
    std::size_t m_nViews = 0;
    Answer m_answer;
    DataAction m_onData;
    ErrorAction m_onError;
};
