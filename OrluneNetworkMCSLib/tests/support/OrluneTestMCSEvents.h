#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OrluneEventNetworkError.h"
#include "OrluneMCSConnectionEvents.h"
#include "OrluneMessageBase.h"
#include "OrluneTestRecorder.h"

// A sink for MCS links that records every report and lets a test wait for
// them. Actions set with SetOn... run inside the report, on the reporting
// thread, before it is recorded and without the recorder's lock.
class COrluneTestMCSEvents : public IOrluneMCSConnectionEvents {
public:
    struct Received {
        std::shared_ptr<COrluneMCSConnection> m_spConnection;
        std::shared_ptr<COrluneMessageBase> m_spMessage;
    };
    struct Sent {
        std::shared_ptr<COrluneMCSConnection> m_spConnection;
        orlune::MessageType m_eType;
    };

    void OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) override;
    void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                         const std::shared_ptr<COrluneMessageBase>& message) override;
    void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection, orlune::MessageType type) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;

    void SetOnReceived(std::function<void(const Received&)> action);
    void SetOnSent(std::function<void(const Sent&)> action);
    void SetOnError(std::function<void(const std::shared_ptr<COrluneEventNetworkError>&)> action);

    bool WaitFor(const std::function<bool(const COrluneTestMCSEvents&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Read inside WaitFor, or once no thread reports any more.
    std::vector<std::shared_ptr<COrluneMCSConnection>> m_vecConnected;
    std::vector<Received> m_vecReceived;
    std::vector<Sent> m_vecSent;
    // Every reported event; an event that is not a network error is kept
    // as an empty pointer.
    std::vector<std::shared_ptr<COrluneEventNetworkError>> m_vecErrors;

    std::size_t ReceivedCount() const;
    std::size_t ErrorCount() const;
    // Copies taken under the lock, for reading while reports still arrive.
    std::vector<Received> ReceivedSnapshot() const;
    std::vector<std::shared_ptr<COrluneEventNetworkError>> ErrorsSnapshot() const;

private:
    COrluneTestRecorder m_recorder;
    std::function<void(const Received&)> m_onReceived;
    std::function<void(const Sent&)> m_onSent;
    std::function<void(const std::shared_ptr<COrluneEventNetworkError>&)> m_onError;
};
