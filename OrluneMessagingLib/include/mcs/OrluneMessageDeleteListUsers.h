#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrluneMessageBase.h"

// Users that left a domain.
class COrluneMessageDeleteListUsers : public COrluneMessageBase {
public:
    // Ten bytes on the wire, user id then node id, no padding.
    struct UserInfoEntry {
        std::uint16_t nUserId = 0;
        std::int64_t nNodeId = 0;
    };

    COrluneMessageDeleteListUsers();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    void AddUserInfo(std::uint16_t userId, std::int64_t nodeId);
    // False, outputs untouched and an ERROR line for an index past the end.
    bool GetUserInfo(std::size_t index, std::uint16_t& userId, std::int64_t& nodeId) const;
    std::size_t GetCount() const;

    std::uint32_t m_domain = 0;
    std::vector<UserInfoEntry> m_vecUserInfo;
};
