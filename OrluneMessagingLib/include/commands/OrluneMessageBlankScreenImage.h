#pragma once

#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// The attention screen showing a picture; an empty name means the student's built-in one.
class COrluneMessageBlankScreenImage : public COrluneMessageBase {
public:
    COrluneMessageBlankScreenImage();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    orlune::q_string m_strFileName;
};
