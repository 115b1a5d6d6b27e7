#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// A multipoint user left the domain, or its link failed.
class COrluneEventStudentLeave : public COrluneMessageBase {
public:
    COrluneEventStudentLeave();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t m_domain = 0;
    std::uint16_t m_userId = 0;
    std::int64_t m_nodeId = 0;
};
