#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// A node asks for a user id.
class COrluneMessageUserIdRequest : public COrluneMessageBase {
public:
    COrluneMessageUserIdRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::int64_t m_requestingNode = 0;

    std::uint32_t m_domain = 0;

    // Handle of the request, echoed by the response.
    std::uint32_t m_userHandle = 0;

    // The user id assigned to the node.
    std::uint16_t m_userId = 0;

    std::int32_t m_reason = 0;
};
