#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrluneMessageBase.h"

// The node ids of a domain.
class COrluneMessageListNodes : public COrluneMessageBase {
public:
    COrluneMessageListNodes();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t m_domain = 0;
    std::vector<std::uint64_t> m_vecIds;
};
