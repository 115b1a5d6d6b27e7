#include "OrluneAsioReadBuffer.h"

#include <algorithm>
#include <cstring>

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

void COrluneAsioReadBuffer::Consume(std::size_t count) {
    m_nBegin += std::min(count, Available());
    if (m_nBegin == m_nEnd) {
        m_nBegin = 0;
        m_nEnd = 0;
    }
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

void COrluneAsioReadBuffer::MakeRoom(std::size_t whole, std::size_t wanted) {
    const std::size_t unread = Available();
    std::size_t capacity = m_nCapacity;
    if (whole > capacity || (wanted > capacity && capacity < m_nLimit)) {
        capacity = std::max(whole, std::min(m_nLimit, std::max(wanted, m_nCapacity * 2)));
    }
    if (capacity != m_nCapacity) {
        COrluneMappedBytes grown(capacity);
        if (unread != 0) {
            std::memcpy(grown.Data(), Data(), unread);
        }
        m_storage = std::move(grown);
        m_nCapacity = capacity;
    } else if (m_nBegin == 0 || (m_nBegin + whole <= m_nCapacity && FreeSize() >= m_nCapacity / 4)) {
        return;
    } else {
        std::memmove(m_storage.Data(), Data(), unread);
    }
    m_nBegin = 0;
    m_nEnd = unread;
}
