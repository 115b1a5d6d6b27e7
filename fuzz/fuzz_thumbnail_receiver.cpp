// Feeds arbitrary bytes to the thumbnail receiver engine the way a student's
// connection delivers them: the engine's framing decides how many bytes each
// read takes, every complete frame is handed to the engine, and a frame the
// framing refuses ends the connection with a socket error, as the socket
// reports it. Two connections share the engine, so binding is exercised too,
// under a claim check that the first byte of the input sets up: it takes
// the ids of one parity only, so both a taken and a refused claim occur.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMockSocket.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneTransportObject.h"

namespace {

// Runs one connection's byte stream through the engine; returns how many
// bytes it used.
std::size_t FeedConnection(const std::shared_ptr<COrluneTransportObject>& object, const std::uint8_t* data,
                           std::size_t size) {
    // Allocated once, like a socket's read buffer.
    static std::vector<std::uint8_t> buffer(COrluneThumbnailReceiverEngine::kMaxFrameSize, 0);
    std::size_t used = 0;
    std::uint32_t received = 0;
    while (used < size) {
        const std::uint32_t needed = object->OnReceiveCompletion(received, buffer);
        if (needed == 0) {
            object->OnDataReceived(received, buffer, nullptr);
            received = 0;
            continue;
        }
        if (needed > buffer.size() - received) {
            object->OnNetworkError(orlune::eReceive, orlune::eSuccess, "message too long");
            return used;
        }
        const std::size_t chunk = std::min<std::size_t>(needed, size - used);
        std::copy(data + used, data + used + chunk, buffer.begin() + received);
        used += chunk;
        received += static_cast<std::uint32_t>(chunk);
    }
    if (received > 0 && object->OnReceiveCompletion(received, buffer) == 0) {
        object->OnDataReceived(received, buffer, nullptr);
    }
    return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto engine = std::make_shared<COrluneThumbnailReceiverEngine>(1001, 1, std::uint8_t{3});
    const unsigned parity = size > 0 ? data[0] & 1u : 0u;
    engine->SetClaimCheck([parity](std::uint16_t mcsId, std::uint32_t) { return (mcsId & 1u) == parity; });
    auto first = std::make_shared<COrluneTransportObject>(engine, std::make_shared<COrluneMockSocket>());
    auto second = std::make_shared<COrluneTransportObject>(engine, std::make_shared<COrluneMockSocket>());
    engine->AddTransportObject(orlune::eTransportObjectSend, first);
    engine->AddTransportObject(orlune::eTransportObjectSend, second);
    // The first half of the input on one connection, the rest on the other.
    const std::size_t half = size / 2;
    FeedConnection(first, data, half);
    FeedConnection(second, data + half, size - half);
    return 0;
}
