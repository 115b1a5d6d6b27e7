#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class COrluneBaseSocket;
class IOrluneSocketEvents;

// Hands a byte stream to a socket sink the way the TCP socket reads it: it
// asks how many bytes the message still needs, reads at most that many (and
// at most `chunk` at a time) into one reused buffer, and hands over each
// finished read before starting the next. It stops, as the socket does,
// once `socket` is no longer open.
class COrluneTestStreamReader {
public:
    explicit COrluneTestStreamReader(std::uint32_t bufferSize = 2097152);

    // Returns the number of finished reads handed over; bytes of a read the
    // stream ends in the middle of are counted as consumed but not handed
    // over.
    std::size_t Feed(IOrluneSocketEvents& sink, const std::vector<std::uint8_t>& stream, std::size_t chunk,
                     const std::shared_ptr<COrluneBaseSocket>& socket);

    // Stream bytes taken by the last Feed.
    std::size_t m_nConsumed = 0;
    // The completion answers of the last Feed, in order.
    std::vector<std::uint32_t> m_vecAnswers;

private:
    std::vector<std::uint8_t> m_vecBuffer;
};
