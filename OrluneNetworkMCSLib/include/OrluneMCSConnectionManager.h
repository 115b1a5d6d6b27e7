#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "OrluneMCSTypes.h"
#include "OrluneNetworkMCSLimits.h"

class COrluneBaseStorage;
class COrluneMCSConnection;
class COrluneMessageBase;

// The assigned MCS links of one domain, kept under the node id of the lower
// node at one end of each (on the top provider the student's, on a lower
// node its own). Hands out the students' user ids on the top provider and
// addresses a link by node id or by user id (orlune::_q_mcs_Connection).
//
// One plain mutex guards the map for the whole of every operation except
// FindConnection, which expects its caller to hold it.
//
// The addresses of the last kGoneRemembered links that closed are kept, so
// that asking after one (a send racing the peer's close, a student's goodbye
// the teacher's close overtook) is said at INFO as the close it is, while an
// address that never had a link here stays an ERROR.
class COrluneMCSConnectionManager {
public:
    static constexpr std::size_t kGoneRemembered = orlune::limits::kMcsGoneLinksRemembered;

    COrluneMCSConnectionManager();
    // Closes every link.
    ~COrluneMCSConnectionManager();

    COrluneMCSConnectionManager(const COrluneMCSConnectionManager&) = delete;
    COrluneMCSConnectionManager& operator=(const COrluneMCSConnectionManager&) = delete;

    // Takes the link under the node id, replacing (and closing) a link held
    // there before. On the top provider the link gets the old link's user id
    // or the lowest free one from 1002; on a lower node user id 0. On the top
    // provider a link held there is replaced only by one whose peer has the
    // same address; otherwise the new link is refused (WARNING) and nothing
    // changes.
    bool InitializeConnection(std::int64_t nodeId, const std::shared_ptr<COrluneMCSConnection>& connection,
                              bool topProvider);
    // Closes every link and empties the map.
    bool Close();
    // Closes the addressed link and forgets it.
    bool Close(const orlune::_q_mcs_Connection& address);
    // Closes this very link and forgets it; false, with the link left open,
    // when it is not (or no longer) registered here. A node that connected
    // again has a new link under the same id, which stays.
    bool Remove(const std::shared_ptr<COrluneMCSConnection>& connection);
    bool IsOpen(const orlune::_q_mcs_Connection& address) const;
    // The addressed link; out is written only when found.
    bool GetConnection(const orlune::_q_mcs_Connection& address,
                       std::shared_ptr<COrluneMCSConnection>& connection) const;
    // Caller holds m_mutexConnections. out is written only when found.
    bool FindConnection(const orlune::_q_mcs_Connection& address,
                        std::shared_ptr<COrluneMCSConnection>& connection) const;
    // address is 0 for a link that is no longer open; true whenever found.
    bool GetIPAddress(const orlune::_q_mcs_Connection& address, bool remote, std::uint32_t& ipAddress) const;
    bool Send(const orlune::_q_mcs_Connection& address, const std::shared_ptr<COrluneMessageBase>& message);
    // Queues the one frame on the link of every address; an address without
    // a link is logged and skipped. True when every link took it.
    bool SendFrame(const std::vector<orlune::_q_mcs_Connection>& addresses,
                   const std::shared_ptr<COrluneBaseStorage>& frame);
    bool GetNodeId(std::uint16_t userId, std::int64_t& nodeId) const;
    bool GetUserId(std::int64_t nodeId, std::uint16_t& userId) const;
    bool SetChannelId(std::int64_t nodeId, std::uint16_t channelId);
    bool GetChannelId(std::int64_t nodeId, std::uint16_t& channelId) const;
    // How many open links have a peer at ipAddress (network order), the link
    // under exceptNode left out.
    std::size_t CountFrom(std::uint32_t ipAddress, std::int64_t exceptNode) const;
    // Appends every link, in ascending node-id order, without clearing.
    bool GetAllConnections(std::list<std::shared_ptr<COrluneMCSConnection>>& connections);

private:
    // Caller holds m_mutexConnections.
    std::uint16_t GenerateUserId() const;
    // Caller holds m_mutexConnections: remembers the link as closed.
    void NoteGone(const COrluneMCSConnection& connection);
    // Caller holds m_mutexConnections: logs that the address has no link,
    // at INFO when its link closed, at ERROR otherwise.
    void LogNoLink(const char* operation, const orlune::_q_mcs_Connection& address) const;

    mutable std::mutex m_mutexConnections;
    std::map<std::int64_t, std::shared_ptr<COrluneMCSConnection>> m_mapConnections;
    std::deque<orlune::_q_mcs_Connection> m_deqGone;
};
