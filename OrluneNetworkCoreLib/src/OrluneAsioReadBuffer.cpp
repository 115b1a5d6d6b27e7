#include "OrluneAsioReadBuffer.h"

#include <algorithm>

COrluneAsioReadBuffer::COrluneAsioReadBuffer(std::size_t initialSize, std::size_t limit)
    : m_storage(initialSize), m_nCapacity(initialSize), m_nLimit(std::max(limit, initialSize)) {}

std::uint32_t COrluneAsioReadBuffer::TakeInto(std::vector<std::uint8_t>& message, std::uint32_t count) {
    const std::size_t taken = std::min<std::size_t>(count, Available());
    const std::uint8_t* first = m_storage.Data() + m_nBegin;
    message.insert(message.end(), first, first + taken);
    m_nBegin += taken;
    if (m_nBegin == m_nEnd) {
        m_nBegin = 0;
        m_nEnd = 0;
    }
    return static_cast<std::uint32_t>(taken);
}

void COrluneAsioReadBuffer::Clear() {
    m_nBegin = 0;
    m_nEnd = 0;
}

void COrluneAsioReadBuffer::Reserve(std::size_t wanted) {
    if (Available() != 0 || wanted <= m_nCapacity || m_nCapacity >= m_nLimit) {
        return;
    }
    const std::size_t capacity = std::min(m_nLimit, std::max(wanted, m_nCapacity * 2));
    m_storage = COrluneMappedBytes(capacity);
    m_nCapacity = capacity;
    m_nBegin = 0;
    m_nEnd = 0;
}
