#pragma once

#include <cstdint>
#include <string>

#include "OrluneHorizontalAlign.h"
#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// The attention screen showing a text. Colours are 0x00BBGGRR.
class COrluneMessageBlankScreenText : public COrluneMessageBase {
public:
    COrluneMessageBlankScreenText();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    orlune::q_string m_strText;

    orlune::q_string m_strFontName;

    std::int32_t m_nFontSize = 0;

    std::uint32_t m_nTextColor = 0;

    std::uint32_t m_nBackColor = 0;

    // Centred until the feature says otherwise.
    orlune::eHorizontalAlign m_eTextAlign = orlune::eAlignCenter;

    bool m_bBold = false;

    bool m_bUnderline = false;

    bool m_bItalic = false;
};
