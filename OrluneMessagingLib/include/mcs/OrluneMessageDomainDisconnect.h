#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// A node leaves the domain, or is sent away, with a reason.
class COrluneMessageDomainDisconnect : public COrluneMessageBase {
public:
    COrluneMessageDomainDisconnect();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::int64_t m_nCallingNode = 0;

    std::uint32_t m_nCallingDomain = 0;

    // An orlune::q_mcs_Result_Codes value.
    std::int32_t m_nReason = 0;
};
