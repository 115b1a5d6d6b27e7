#include "OrluneDemoDataImpl.h"

CDemoDataImpl::CDemoDataImpl(eDisplayOption displayOption) : m_eDisplayOption(displayOption) {}

IDemoData::eDisplayOption CDemoDataImpl::GetDisplayOption() const {
    return m_eDisplayOption;
}
