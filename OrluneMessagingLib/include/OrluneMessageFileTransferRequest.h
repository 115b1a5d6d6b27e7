#pragma once

#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// A request for a file. Known to the factory; no component sends it.
class COrluneMessageFileTransferRequest : public COrluneMessageBase {
public:
    COrluneMessageFileTransferRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    orlune::q_string m_strFileName;
};
