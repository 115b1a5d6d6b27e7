#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IOrluneEntityClassroom.h"
#include "OrluneCommandStudentLimits.h"

// What the application is told of the classrooms on offer, and when.
//
// Announces with ever new classroom ids from many hosts change the list many
// times a second; telling the application each change would keep it busy
// redrawing a list nobody can read. So only real changes are told (a
// classroom that came and went before the application heard of it is never
// mentioned, nor one withdrawn and offered again in between), and at a
// bounded pace: a burst at once, then a few a second; the rest wait, one
// entry a classroom, for the next chance. Reports the join and the leave
// need in order with the connection state are made at once.
//
// A flood of one-off ids must not hide a real teacher behind it: the report
// of a classroom heard again while it waits (real teachers announce every
// few seconds), or of one whose teacher the caller knows, goes ahead of the
// reports of classrooms heard once, in the order they were moved ahead.
//
// Stateless towards the application: the caller makes the reports this
// class hands back. Not thread-safe; the caller holds the lock that guards
// the list. Bounded: one waiting entry and one told entry a classroom id.
class CClassroomListReports {
public:
    using Clock = std::chrono::steady_clock;
    using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;

    struct Report {
        ClassroomPtr spClassroom;
        bool bAvailable = false;
    };

    // A change of the list: the classroom is now offered, or no longer.
    // bAhead: its report goes ahead of those of classrooms heard once.
    void Note(const ClassroomPtr& spClassroom, bool bAvailable, bool bAhead = false);
    // The classroom was heard again: its waiting report, if any, goes ahead
    // of those of classrooms heard once. True when one waits.
    bool HeardAgain(const std::string& strId);
    // A change the application must hear of at once, in order with the
    // connection state (a join's offer, a leave); the caller reports it.
    void Now(const ClassroomPtr& spClassroom, bool bAvailable);
    // The waiting reports that may be made now, oldest first.
    std::vector<Report> Take(Clock::time_point now = Clock::now());
    std::size_t Waiting() const { return m_mapWaiting.size(); }

private:
    void Refill(Clock::time_point now);
    // Drops the waiting report of that id, if any.
    void Settle(const std::string& strId);

    // Ids the application was told are on offer.
    std::set<std::string> m_setTold;
    struct WaitingReport {
        Report report;
        std::uint64_t nOrder = 0;
        bool bAhead = false;
    };
    using Order = std::map<std::uint64_t, std::string>;
    Order& OrderOf(const WaitingReport& waiting) { return waiting.bAhead ? m_mapAheadOrder : m_mapOrder; }
    // The waiting reports by id, and their ids in the order noted: those
    // moved ahead, and those of classrooms heard once.
    std::map<std::string, WaitingReport> m_mapWaiting;
    Order m_mapAheadOrder;
    Order m_mapOrder;
    std::uint64_t m_nNextOrder = 0;
    double m_dTokens = static_cast<double>(orlune::limits::kListReportBurst);
    Clock::time_point m_lastRefill{};
    bool m_bStarted = false;
};
