// Feeds arbitrary bytes to a connected demo receiver engine the way its
// connection delivers them: the engine's framing cuts the stream, every
// complete frame goes through the engine's own receive path (building,
// filtering, queuing), and the queued messages are handled in order as the
// queue worker would: activations size the joiner, tiles are decoded into
// it, cursors are moved by the origin and frame ends copy the frame out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneDemoReceiverEngine.h"
#include "OrluneEventLocal.h"

namespace {

// A receiver that is connected without a connection, and whose queue is
// drained on the fuzzing thread.
class CFuzzedReceiver : public COrluneDemoReceiverEngine {
public:
    CFuzzedReceiver() : COrluneDemoReceiverEngine(1005, 0x0100007F, 1, 77) {
        CreateTilesJoiner();
        m_eConnectionState.store(orlune::eConnected);
    }

    // Handles what is queued up to now (and what that handling queues).
    void Drain() {
        auto marker = std::make_shared<COrluneEventLocal>();
        marker->m_nType = 0xFFFF;
        AddMessage(marker);
        std::shared_ptr<COrluneMessageBase> message;
        while (GetMessage(message) && message != marker) {
            OnProcessMessage(message);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Allocated once, like a socket's read buffer.
    static std::vector<std::uint8_t> buffer(COrluneDemoReceiverEngine::kMaxFrameSize, 0);
    auto engine = std::make_shared<CFuzzedReceiver>();
    std::size_t used = 0;
    std::uint32_t received = 0;
    while (used < size) {
        const std::uint32_t needed = engine->OnReceiveCompletionEvent(received, buffer);
        if (needed == 0) {
            engine->OnReceivedEvent(received, buffer, nullptr);
            engine->Drain();
            received = 0;
            continue;
        }
        if (needed > buffer.size() - received) {
            // The socket would report the frame and close the connection.
            break;
        }
        const std::size_t chunk = std::min<std::size_t>(needed, size - used);
        std::copy(data + used, data + used + chunk, buffer.begin() + received);
        used += chunk;
        received += static_cast<std::uint32_t>(chunk);
    }
    if (received > 0 && engine->OnReceiveCompletionEvent(received, buffer) == 0) {
        engine->OnReceivedEvent(received, buffer, nullptr);
        engine->Drain();
    }
    return 0;
}
