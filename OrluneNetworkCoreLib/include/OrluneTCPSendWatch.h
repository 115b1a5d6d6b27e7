#pragma once

#include <cstdint>
#include <deque>

#include "OrluneNetworkCoreLimits.h"

// Which sends of one TCP connection its peer has not yet taken, in the order
// of the byte stream, so that each is timed by what the peer acknowledged
// rather than by when the system took it in: on a slow link the system
// holds a megabyte or more and frees room a third at a time, so the
// moment a send is taken in says little about when the peer had it.
//
// A send is added as it is handed to a write, with the time-out it was
// queued with; Acknowledge drops those the peer took whole. The oldest one
// left is the one to time; NextToTime tells when that has changed since it
// was last asked. Small sends that follow one another are kept as one
// record up to kTimedTogether bytes (never the oldest, which may be being
// timed), so a flood of tiny sends costs a few records per megabyte.
//
// Not thread-safe: its owner holds its lock around every call.
class COrluneTCPSendWatch {
public:
    static constexpr std::uint64_t kTimedTogether = orlune::limits::kTcpTimedTogetherBytes;

    // A send of bytes follows in the stream, timed by seconds (0: not timed).
    void Add(std::uint64_t bytes, std::uint32_t seconds);
    // The peer acknowledged the stream up to acked bytes from its start:
    // drops the sends it took whole.
    void Acknowledge(std::uint64_t acked);
    // True when the oldest send not taken is not the one this answered
    // last: seconds is its time-out, to be timed from now.
    bool NextToTime(std::uint32_t& seconds);
    // The oldest send is timed anew at the next NextToTime, as when a
    // write chain starts again.
    void Restart() { m_nTimedEnd = 0; }
    bool IsEmpty() const { return m_deqSends.empty(); }
    // How many records are kept.
    std::size_t GetRecordCount() const { return m_deqSends.size(); }
    // A new connection: an empty stream.
    void Reset();

private:
    struct Record {
        // Where the record ends in the stream, and the bytes it covers.
        std::uint64_t m_nEnd = 0;
        std::uint64_t m_nBytes = 0;
        std::uint32_t m_nSeconds = 0;
    };

    std::deque<Record> m_deqSends;
    // Where the stream of added sends ends.
    std::uint64_t m_nEnd = 0;
    // Where the send last handed out by NextToTime ends; 0 for none.
    std::uint64_t m_nTimedEnd = 0;
};
