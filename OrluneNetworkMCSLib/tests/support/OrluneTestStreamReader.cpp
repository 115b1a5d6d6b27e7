#include "OrluneTestStreamReader.h"

#include <algorithm>
#include <cstring>

#include "OrluneBaseSocket.h"
#include "OrluneSocketEvents.h"

COrluneTestStreamReader::COrluneTestStreamReader(std::uint32_t bufferSize) : m_vecBuffer(bufferSize, 0) {}

std::size_t COrluneTestStreamReader::Feed(IOrluneSocketEvents& sink, const std::vector<std::uint8_t>& stream,
                                          std::size_t chunk, const std::shared_ptr<COrluneBaseSocket>& socket) {
    m_nConsumed = 0;
    m_vecAnswers.clear();
    std::size_t reads = 0;
    while (m_nConsumed < stream.size()) {
        if (socket && !socket->IsOpen()) {
            break;
        }
        std::size_t received = 0;
        std::uint32_t need = sink.OnReceiveCompletion(0, m_vecBuffer);
        m_vecAnswers.push_back(need);
        while (need != 0 && received < m_vecBuffer.size()) {
            if (m_nConsumed == stream.size()) {
                return reads;
            }
            const std::size_t take = std::min(
                {static_cast<std::size_t>(need), chunk, stream.size() - m_nConsumed, m_vecBuffer.size() - received});
            std::memcpy(m_vecBuffer.data() + received, stream.data() + m_nConsumed, take);
            received += take;
            m_nConsumed += take;
            need = sink.OnReceiveCompletion(static_cast<std::uint32_t>(received), m_vecBuffer);
            m_vecAnswers.push_back(need);
        }
        sink.OnDataReceived(static_cast<std::uint32_t>(received), m_vecBuffer, socket);
        ++reads;
    }
    return reads;
}
