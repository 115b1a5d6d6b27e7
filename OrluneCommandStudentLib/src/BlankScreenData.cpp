#include "BlankScreenData.h"

#include "OrluneHorizontalAlign.h"

CBlankScreenData::CBlankScreenData(bool bUseDefaultImage, const orlune::q_string& strImagePath)
    : m_bUseDefaultImage(bUseDefaultImage), m_strImagePath(strImagePath) {}

CBlankScreenData::CBlankScreenData(const orlune::q_string& strText, const orlune::q_string& strFontName,
                                   std::int32_t nFontSize, std::uint32_t nFontColor, std::uint32_t nBkgColor,
                                   std::uint8_t nAlignment, bool bBold, bool bUnderline, bool bItalic)
    : m_bTextMode(true),
      m_bUseDefaultImage(true),
      m_bBold(bBold),
      m_bUnderline(bUnderline),
      m_bItalic(bItalic),
      m_strText(strText),
      m_strFontName(strFontName),
      m_nFontColor(nFontColor),
      m_nBkgColor(nBkgColor),
      m_nFontSize(nFontSize),
      m_nAlignment(nAlignment) {}

std::uint8_t CBlankScreenData::AlignmentFromWire(std::uint32_t nWire) {
    switch (nWire) {
        case orlune::eAlignCenter:
        case orlune::eAlignRight:
            return static_cast<std::uint8_t>(nWire);
        default:
            return orlune::eAlignLeft;
    }
}
