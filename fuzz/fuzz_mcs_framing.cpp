// Feeds arbitrary bytes to an MCS link the way the TCP socket reads a
// stream: the first input byte picks the largest chunk a read may take, the
// rest is the stream. Every read the link completes must be one whole frame
// or end the link, and a closed link is never read again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "OrluneBaseSocket.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSConnectionEvents.h"
#include "OrluneMCSUtils.h"
#include "OrluneMessageBase.h"
#include "OrluneSocketFactory.h"

namespace {

class CountingSink : public IOrluneMCSConnectionEvents {
public:
    void OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>&) override {}
    void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>&,
                         const std::shared_ptr<COrluneMessageBase>& message) override {
        if (!message) {
            __builtin_trap();
        }
        ++m_nReceived;
    }
    void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>&, orlune::MessageType) override {}
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>&) override { ++m_nErrors; }

    std::size_t m_nReceived = 0;
    std::size_t m_nErrors = 0;
};

// One receive buffer for every run, as a socket keeps one for its life.
std::vector<std::uint8_t>& Buffer() {
    static std::vector<std::uint8_t> buffer(COrluneMCSUtils::kMaximumFrameSize, 0);
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t chunk = static_cast<std::size_t>(data[0]) + 1;
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;

    auto sink = std::make_shared<CountingSink>();
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
    auto link = std::make_shared<COrluneMCSConnection>(sink, socket, true);
    socket->AdviseListener(link);
    socket->Listen(1);

    std::vector<std::uint8_t>& buffer = Buffer();
    std::size_t consumed = 0;
    while (consumed < length && socket->IsOpen()) {
        std::size_t received = 0;
        std::uint32_t need = link->OnReceiveCompletion(0, buffer);
        bool streamEnded = false;
        while (need != 0 && received < buffer.size()) {
            if (consumed == length) {
                streamEnded = true;
                break;
            }
            const std::size_t take =
                std::min({static_cast<std::size_t>(need), chunk, length - consumed, buffer.size() - received});
            std::memcpy(buffer.data() + received, stream + consumed, take);
            received += take;
            consumed += take;
            need = link->OnReceiveCompletion(static_cast<std::uint32_t>(received), buffer);
        }
        if (streamEnded) {
            break;
        }
        const bool whole = COrluneMCSUtils::IsCompleteFrame(static_cast<std::uint32_t>(received), buffer);
        const std::size_t errorsBefore = sink->m_nErrors;
        link->OnDataReceived(static_cast<std::uint32_t>(received), buffer, socket);
        // A read that is not one whole frame ends the link with one error.
        if (!whole && (socket->IsOpen() || sink->m_nErrors != errorsBefore + 1)) {
            __builtin_trap();
        }
        // A sound header never makes a read take more than its frame.
        if (whole && received > COrluneMCSUtils::kMaximumFrameSize) {
            __builtin_trap();
        }
    }
    return 0;
}
