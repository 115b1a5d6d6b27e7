#pragma once

#include <cstddef>
#include <string>

namespace orlune {

// Only the ASCII letters fold; every other character or code unit is
// compared as it is, whatever the process's locale.
inline char16_t FoldAsciiCase(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// Zero when equal without regard to case, negative when a sorts first,
// positive when b does. The arguments are copies; the caller's strings stay.
inline int CompareNoCase(std::string a, std::string b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const int left = FoldAsciiCase(static_cast<unsigned char>(a[i]));
        const int right = FoldAsciiCase(static_cast<unsigned char>(b[i]));
        if (left != right) {
            return left - right;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

inline int CompareNoCase(std::u16string a, std::u16string b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t left = FoldAsciiCase(a[i]);
        const char16_t right = FoldAsciiCase(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace orlune
