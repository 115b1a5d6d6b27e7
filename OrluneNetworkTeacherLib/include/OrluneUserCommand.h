#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "OrluneFeatureType.h"

class COrluneMessageBase;

// One running feature's private MCS channel: the feature type, the channel
// convened for it, the parameter message a student gets once it confirms,
// the students (MCS user ids) it holds and which of them have been admitted
// to the channel already. The showcase also remembers the nodes of viewers
// that confirmed before the presenter was ready.
//
// No lock: the user-command manager is the only caller and is itself called
// only under the connector's mutex.
class COrluneUserCommand {
public:
    COrluneUserCommand(orlune::FeatureType type, std::uint16_t channelId,
                       const std::shared_ptr<COrluneMessageBase>& parameters);
    virtual ~COrluneUserCommand() = default;

    // True when the id was added, false when it was held already.
    bool AddUser(std::uint16_t userId);
    // True when the id was held; it is then no longer admitted either.
    bool RemoveUser(std::uint16_t userId);
    bool FindUser(std::uint16_t userId) const;
    // Appends the held ids in ascending order.
    void GetUsers(std::vector<std::uint16_t>& users) const;
    std::uint32_t GetUsersCount() const;

    // Held ids that have not been admitted yet, ascending; they count as
    // admitted from then on.
    void TakeUnadmittedUsers(std::vector<std::uint16_t>& users);
    // Appends the held ids that have been admitted, ascending.
    void GetAdmittedUsers(std::vector<std::uint16_t>& users) const;

    bool AddConnectionNodeId(std::int64_t nodeId);
    bool RemoveConnectionNodeId(std::int64_t nodeId);
    void GetConnectionNodeIds(std::vector<std::int64_t>& nodeIds) const;

    void SetParameters(const std::shared_ptr<COrluneMessageBase>& parameters);

    const orlune::FeatureType m_eType;
    const std::uint16_t m_nChannelId;
    std::shared_ptr<COrluneMessageBase> m_spParameters;

private:
    std::set<std::uint16_t> m_setUsers;
    std::set<std::uint16_t> m_setAdmitted;
    std::set<std::int64_t> m_setConnectionNodeIds;
};
