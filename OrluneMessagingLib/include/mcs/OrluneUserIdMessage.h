#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The body that a user-id request and its response share: the same fields
// in the same order; only the type number and the name differ.
class COrluneUserIdMessage : public COrluneMessageBase {
public:
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    std::int64_t m_requestingNode = 0;

    std::uint32_t m_domain = 0;

    // Handle of the request, echoed by the response.
    std::uint32_t m_userHandle = 0;

    // The user id assigned to the node.
    std::uint16_t m_userId = 0;

    std::int32_t m_reason = 0;

protected:
    explicit COrluneUserIdMessage(orlune::MessageType type);
};
