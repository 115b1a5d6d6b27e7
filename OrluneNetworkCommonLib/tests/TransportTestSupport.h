#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "IOrluneGlobalEvents.h"
#include "MessageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"

// The teacher's user id in the picture channels' tests.
inline constexpr std::uint16_t kTestTeacherId = 1001;

// A sink that records every message handed to it and lets a test wait, under
// a watchdog, until what it recorded satisfies a condition.
class CRecordingGlobalSink : public IOrluneGlobalEvents {
public:
    using Messages = std::vector<std::shared_ptr<COrluneMessageBase>>;

    explicit CRecordingGlobalSink(bool answer = true) : m_bAnswer(answer) {}

    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(message);
        m_changed.notify_all();
        return m_bAnswer;
    }

    bool WaitFor(const std::function<bool(const Messages&)>& holds,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return holds(m_messages); });
    }

    Messages Snapshot() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }

private:
    const bool m_bAnswer;
    std::mutex m_lock;
    std::condition_variable m_changed;
    Messages m_messages;
};

inline std::size_t CountOfType(const CRecordingGlobalSink::Messages& messages, orlune::MessageType type) {
    std::size_t count = 0;
    for (const auto& message : messages) {
        count += message && message->GetMsgType() == type ? 1 : 0;
    }
    return count;
}

// The wire bytes of a thumbnail of mcsId holding jpegBytes bytes.
inline std::vector<std::uint8_t> ThumbnailBytes(std::uint16_t mcsId, std::size_t jpegBytes = 64,
                                                std::uint8_t fill = 0xAB) {
    COrluneMessageFrameSend message;
    message.m_nMCSId = mcsId;
    message.SetImageBuffer(orlune::test::BufferOf(std::vector<std::uint8_t>(jpegBytes, fill)));
    return orlune::test::SaveToBytes(message);
}

// The wire bytes of a live-view frame of mcsId.
inline std::vector<std::uint8_t> LiveViewBytes(std::uint16_t mcsId, std::size_t jpegBytes = 64) {
    COrluneMessageLiveViewFrameSend message;
    message.m_nMCSId = mcsId;
    message.m_nWidth = 640;
    message.m_nHeight = 360;
    message.SetImageBuffer(orlune::test::BufferOf(std::vector<std::uint8_t>(jpegBytes, 0x5A)));
    return orlune::test::SaveToBytes(message);
}

// The size of the picture a JPEG buffer decodes to, after decoding it whole;
// {0, 0} when it does not decode.
std::pair<int, int> DecodedJpegSize(const std::shared_ptr<COrluneMemoryBuffer>& jpeg);

class COrluneTestTcpPeer;

// The next whole message the peer receives, rebuilt; empty when none came
// within the timeout or the bytes do not form a message.
std::shared_ptr<COrluneMessageBase> ReadMessage(COrluneTestTcpPeer& peer,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(20));
