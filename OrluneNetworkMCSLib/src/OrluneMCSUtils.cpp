#include "OrluneMCSUtils.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "OrluneBaseSocket.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageFactory.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

// Every outgoing message gets its own storage; most fit in one step.
constexpr std::uint32_t kSendGrowStep = 4096;

bool IsSaneFrameSize(std::uint32_t size) {
    return size >= COrluneMessageBase::GetSize() && size <= COrluneMCSUtils::kMaximumFrameSize;
}

}  // namespace

std::uint32_t COrluneMCSUtils::GetCompletionCondition(std::uint32_t received, std::span<const std::uint8_t> buffer) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        const std::uint32_t headerSize = COrluneMessageBase::GetSize();
        if (received < headerSize) {
            return headerSize - received;
        }
        // Logs its own reason when it answers 0.
        const std::uint32_t total = COrluneMessageFactory::GetMessageSize(buffer, received);
        if (total == 0) {
            return 0;
        }
        if (!IsSaneFrameSize(total)) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMCSUtils::GetCompletionCondition - invalid message size " +
                                                   std::to_string(total) + ".");
            return 0;
        }
        // Reads ask for exactly the rest of the frame, so they never run past
        // it; should they, the frame is over and never wraps to a huge count.
        if (total <= received) {
            return 0;
        }
        return total - received;
    });
}

bool COrluneMCSUtils::IsCompleteFrame(std::uint32_t received, std::span<const std::uint8_t> buffer) {
    return ORLUNE_GUARDED(false, [&] {
        if (received < COrluneMessageBase::GetSize() || received > buffer.size()) {
            return false;
        }
        COrluneReadOnlyMemStorage header(buffer.data(), received, kSendGrowStep);
        std::uint32_t signature = 0;
        std::uint32_t size = 0;
        return header.ReadDWORD(signature) && signature == COrluneMessageBase::GetSignature() &&
               header.ReadDWORD(size) && IsSaneFrameSize(size) && size == received;
    });
}

orlune::MessageType COrluneMCSUtils::PeekMessageType(const std::uint8_t* bytes, std::uint32_t count) {
    return ORLUNE_GUARDED(orlune::eUnknownMessage, [&] {
        if (bytes == nullptr || count < COrluneMessageBase::GetSize()) {
            return orlune::eUnknownMessage;
        }
        COrluneReadOnlyMemStorage header(bytes, count, COrluneMessageBase::GetSize());
        return COrluneMessageFactory::GetMessageType(header);
    });
}

bool COrluneMCSUtils::ReceivePacket(std::uint32_t received, std::span<const std::uint8_t> buffer,
                                    std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<COrluneMessageBase> built = COrluneMessageFactory::CreateMessage(buffer, received);
        if (!built) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneMCSUtils::ReceivePacket - failed to create message from storage.");
            return false;
        }
        message = std::move(built);
        return true;
    });
}

bool COrluneMCSUtils::SendPacket(std::shared_ptr<COrluneBaseSocket> socket,
                                 std::shared_ptr<COrluneMessageBase> message) {
    const auto frame = MakeFrame(message);
    return frame && SendFrame(socket, frame);
}

std::shared_ptr<COrluneBaseStorage> COrluneMCSUtils::MakeFrame(const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(std::shared_ptr<COrluneBaseStorage>(), [&]() -> std::shared_ptr<COrluneBaseStorage> {
        if (!message) {
            orlune::LogError("COrluneMCSUtils::SendPacket - invalid transport message.");
            return nullptr;
        }
        auto storage = std::make_shared<COrluneMemStorage>(kSendGrowStep);
        if (!message->Save(*storage)) {
            orlune::LogError("COrluneMCSUtils::SendPacket - failed to save message.");
            return nullptr;
        }
        // The peer could not take a larger frame in one read; sent anyway it
        // would be cut and desynchronise the stream.
        std::uint32_t written = 0;
        storage->GetWrittenBytesCount(written);
        if (written > kMaximumFrameSize) {
            orlune::LogError("COrluneMCSUtils::SendPacket - message too large (" + std::to_string(written) +
                             " bytes).");
            return nullptr;
        }
        // A short message would keep a whole step while it waits in a queue
        // (4 KiB for an answer of 33 bytes): it goes in a copy of its size.
        if (written != 0 && storage->GetHeldBytesCount() > 2 * written) {
            auto* copy = static_cast<std::uint8_t*>(std::malloc(written));
            if (copy != nullptr) {
                std::memcpy(copy, storage->GetAsMemoryBuffer(), written);
                return std::make_shared<COrluneMemStorage>(copy, written, COrluneMemStorage::kMinimumStep);
            }
        }
        return storage;
    });
}

bool COrluneMCSUtils::SendFrame(const std::shared_ptr<COrluneBaseSocket>& socket,
                                const std::shared_ptr<COrluneBaseStorage>& frame) {
    return ORLUNE_GUARDED(false, [&] {
        if (!frame || !socket || !socket->IsOpen()) {
            return false;
        }
        return socket->Send(frame);
    });
}
