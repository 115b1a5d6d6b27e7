#pragma once

#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// The end of a file transfer. Known to the factory; no component sends it.
class COrluneMessageFileTransferStop : public COrluneMessageBase {
public:
    COrluneMessageFileTransferStop();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    orlune::q_string m_strFileName;
};
