#pragma once

#include <cstdint>

#include "IBlankScreenData.h"
#include "OrluneTypes.h"

// The attention screen as the controller hands it to the application: either
// a text with its font, colours and alignment, or a picture. Fixed when made.
class CBlankScreenData : public IBlankScreenData {
public:
    // Picture mode: black on white, size 1, alignment 1, no text.
    CBlankScreenData(bool bUseDefaultImage, const orlune::q_string& strImagePath);
    // Text mode; the built-in picture flag is set and the picture path empty.
    CBlankScreenData(const orlune::q_string& strText, const orlune::q_string& strFontName, std::int32_t nFontSize,
                     std::uint32_t nFontColor, std::uint32_t nBkgColor, std::uint8_t nAlignment, bool bBold,
                     bool bUnderline, bool bItalic);
    ~CBlankScreenData() override = default;

    // The alignment of a 32-bit wire value: centre and right only for
    // exactly those values, left for every other (0x101 too).
    static std::uint8_t AlignmentFromWire(std::uint32_t nWire);

    bool IsTextMode() const override { return m_bTextMode; }
    orlune::q_string GetText() const override { return m_strText; }
    orlune::q_string GetImagePath() const override { return m_strImagePath; }
    bool UseDefaultImage() const override { return m_bUseDefaultImage; }
    orlune::q_string GetFontName() const override { return m_strFontName; }
    std::uint32_t GetFontColor() const override { return m_nFontColor; }
    std::uint32_t GetBkgColor() const override { return m_nBkgColor; }
    bool IsBold() const override { return m_bBold; }
    bool IsItalic() const override { return m_bItalic; }
    bool IsUnderline() const override { return m_bUnderline; }
    std::uint8_t GetAlignment() const override { return m_nAlignment; }
    std::int32_t GetFontSize() const override { return m_nFontSize; }

private:
    bool m_bTextMode = false;
    bool m_bUseDefaultImage = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bItalic = false;
    orlune::q_string m_strText;
    orlune::q_string m_strFontName;
    orlune::q_string m_strImagePath;
    std::uint32_t m_nFontColor = 0;
    std::uint32_t m_nBkgColor = 0xFFFFFF;
    std::int32_t m_nFontSize = 1;
    std::uint8_t m_nAlignment = 1;
};
