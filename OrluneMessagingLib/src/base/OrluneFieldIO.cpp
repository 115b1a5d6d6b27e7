#include "OrluneFieldIO.h"

#include "OrluneMemoryBuffer.h"

namespace orlune {

bool WriteBlock(COrluneBaseStorage& storage, const COrluneMemoryBuffer* buffer) {
    const std::uint32_t n = buffer != nullptr ? buffer->GetLength() : 0;
    bool result = storage.WriteItem(n);
    if (n != 0) {
        result &= storage.WriteBytes(buffer->GetData(), n);
    }
    return result;
}

bool ReadBlock(COrluneBaseStorage& storage, std::shared_ptr<COrluneMemoryBuffer>& buffer) {
    std::uint32_t n = 0;
    const bool lengthRead = storage.ReadItem(n);
    buffer.reset();
    if (n == 0) {
        return lengthRead;
    }
    const std::uint8_t* bytes = nullptr;
    if (!storage.ReadBytes(&bytes, n) || bytes == nullptr) {
        return false;
    }
    buffer = std::make_shared<COrluneMemoryBuffer>(n);
    return buffer->WriteBytes(bytes, n) && buffer->GetLength() == n && lengthRead;
}

}  // namespace orlune
