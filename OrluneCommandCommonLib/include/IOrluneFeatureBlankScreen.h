#pragma once

#include <cstdint>

#include "IOrluneFeature.h"
#include "OrluneHorizontalAlign.h"
#include "OrluneTypes.h"

// The attention screen: a text or a picture over the students' displays.
// The last initialiser called decides what the next command shows.
class IOrluneFeatureBlankScreen : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureBlankScreen() override = default;

    // An empty name means the student's built-in picture.
    virtual bool InitializeWithImage(const orlune::q_string& strFileName) = 0;
    // Colours are 0x00BBGGRR.
    virtual bool InitializeWithText(const orlune::q_string& strText, const orlune::q_string& strFontName,
                                    std::int32_t nFontSize, std::uint32_t nTextColor, std::uint32_t nBackColor,
                                    orlune::eHorizontalAlign eAlign, bool bBold, bool bUnderline, bool bItalic) = 0;
};
