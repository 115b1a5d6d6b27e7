#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The display option of a running demo changes.
class COrluneMessageDemoSetPreferences : public COrluneMessageBase {
public:
    COrluneMessageDemoSetPreferences();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // An IDemoData::eDisplayOption value.
    std::uint16_t m_nDisplayOption = 0;
};
