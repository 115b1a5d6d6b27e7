#pragma once

#include "OrluneDemoData.h"

// The display option of one demo, fixed when made. Both cores make a new
// one for every demo start or change and hand it on as a shared IDemoData.
class CDemoDataImpl : public IDemoData {
public:
    explicit CDemoDataImpl(eDisplayOption displayOption);
    ~CDemoDataImpl() override = default;

    eDisplayOption GetDisplayOption() const override;

private:
    const eDisplayOption m_eDisplayOption;
};
