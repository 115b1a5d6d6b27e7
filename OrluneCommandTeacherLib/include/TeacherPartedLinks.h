#pragma once

#include <bitset>
#include <cstdint>
#include <limits>
#include <mutex>

// The MCS user ids of the links the running classroom refused, dismissed or
// heard leave since it started. A student's pictures travel on a connection
// of their own: some may still be on their way when its link is let go, and
// they are expected, not a fault. An id the domain gives again stays here:
// its new student is found before this is asked.
//
// One bit per possible id, so it never grows whatever the peers do.
// Thread-safe: dismissals come from the application's thread, the rest
// from the classroom queue's.
class CTeacherPartedLinks {
public:
    void Part(std::uint16_t mcsId);
    bool HasParted(std::uint16_t mcsId) const;
    // A newly started classroom has let nobody go yet.
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::bitset<std::numeric_limits<std::uint16_t>::max() + 1> m_parted;
};
