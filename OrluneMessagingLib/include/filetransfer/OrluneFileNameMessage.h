#pragma once

#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// The body that the stop of a file transfer and the request for a file
// share: the file name alone. Only the type number and the name differ.
class COrluneFileNameMessage : public COrluneMessageBase {
public:
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    orlune::q_string m_strFileName;

protected:
    explicit COrluneFileNameMessage(orlune::MessageType type);
};
