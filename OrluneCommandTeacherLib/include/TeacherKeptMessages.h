#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "OrluneCommandTeacherLimits.h"
#include "OrluneMessageType.h"

class COrluneMessageBase;

// The classroom queue's account of the messages it never drops for being
// full: a student's leave and a student's identity report (its data), each
// counted under the MCS user id it names from the moment it is queued until
// its handler takes it. Past the queue's bound such a message is still kept,
// except a repeat of the kind last kept for that id (a second report of the
// same departure, a second identity while the first waits) and what would
// hold more than orlune::limits::kKeptMessagesPerStudent waiting for one id
// (a join and a leave of the id's holder, then of the next holder the domain
// gives the id to). Since the ids are 16 bits, what is kept past the bound
// stays below 4 x 65,536 messages whatever the peers send, and one host holds
// only the ids of its admitted links.
//
// Thread-safe: queued from the network threads, released on the queue's.
class CTeacherKeptMessages {
public:
    enum class Verdict { eKept, eRepeat, eUserFull };

    // Whether the message is a leave or an identity report, and the id it
    // names.
    static bool GetUser(const COrluneMessageBase& message, std::uint16_t& user);

    // Counts the message as waiting; overBound asks for the rules above,
    // otherwise it is always counted (eKept).
    Verdict Add(std::uint16_t user, orlune::MessageType type, bool overBound);
    // The message's handler took it, or it never reached the queue.
    void Release(std::uint16_t user);

private:
    struct Entry {
        std::size_t m_nWaiting = 0;
        orlune::MessageType m_eLast{};
    };
    std::mutex m_mutex;
    std::unordered_map<std::uint16_t, Entry> m_mapUsers;
};
