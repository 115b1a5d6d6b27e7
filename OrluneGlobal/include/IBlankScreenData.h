#pragma once

#include <cstdint>

#include "OrluneTypes.h"

// The parameters of an attention command as the student core hands them to
// the application. Colours are 0x00BBGGRR (red in the lowest byte).
class IBlankScreenData {
public:
    virtual ~IBlankScreenData() = default;

    virtual bool IsTextMode() const = 0;
    virtual orlune::q_string GetText() const = 0;
    virtual orlune::q_string GetImagePath() const = 0;
    virtual bool UseDefaultImage() const = 0;
    virtual orlune::q_string GetFontName() const = 0;
    virtual std::uint32_t GetFontColor() const = 0;
    virtual std::uint32_t GetBkgColor() const = 0;
    virtual bool IsBold() const = 0;
    virtual bool IsItalic() const = 0;
    virtual bool IsUnderline() const = 0;
    // 1 centred, 2 right, anything else left.
    virtual std::uint8_t GetAlignment() const = 0;
    virtual std::int32_t GetFontSize() const = 0;
};
