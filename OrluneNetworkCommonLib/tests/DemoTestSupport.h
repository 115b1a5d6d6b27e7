#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "MessageTestSupport.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageFactory.h"
#include "OrluneTestTcpPeer.h"

// A demo receiver played by a test: a plain loopback connection that sends
// what the test says and reads the sender's stream message by message.
class CDemoTestPeer {
public:
    explicit CDemoTestPeer(int receiveBuffer = 0) : m_peer(receiveBuffer) {}

    bool ConnectTo(std::uint16_t port) { return m_peer.ConnectTo(port); }
    bool Write(const std::vector<std::uint8_t>& bytes) { return m_peer.Write(bytes); }
    bool SendConnectRequest(std::uint32_t sourceId, std::uint32_t demoId) {
        COrluneMessageConnectRequest request;
        request.m_nSourceId = sourceId;
        request.m_nTargetId = demoId;
        return Write(orlune::test::SaveToBytes(request));
    }

    // The next whole message of the stream, or empty when none came in time
    // or the bytes form no message.
    std::shared_ptr<COrluneMessageBase> Next(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        };
        while (m_buffer.size() < 11) {
            if (left().count() <= 0 || !m_peer.ReadSome(m_buffer, left())) {
                return nullptr;
            }
        }
        std::uint32_t size = 0;
        std::memcpy(&size, m_buffer.data() + 4, 4);
        if (size < 11) {
            return nullptr;
        }
        while (m_buffer.size() < size) {
            if (left().count() <= 0 || !m_peer.ReadSome(m_buffer, left())) {
                return nullptr;
            }
        }
        std::vector<std::uint8_t> frame(m_buffer.begin(), m_buffer.begin() + size);
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + size);
        return COrluneMessageFactory::CreateMessage(frame, size);
    }

    // Messages up to and including the next one of that type; empty when it
    // did not come.
    std::vector<std::shared_ptr<COrluneMessageBase>> Until(
        orlune::MessageType type, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::vector<std::shared_ptr<COrluneMessageBase>> messages;
        while (auto message = Next(timeout)) {
            messages.push_back(message);
            if (message->GetMsgType() == type) {
                return messages;
            }
        }
        return {};
    }

    // True when the sender closed the connection (after whatever it sent).
    bool ClosedByPeer(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return m_peer.ReadToEnd(m_buffer, timeout);
    }

    COrluneTestTcpPeer& Raw() { return m_peer; }

private:
    COrluneTestTcpPeer m_peer;
    std::vector<std::uint8_t> m_buffer;
};
