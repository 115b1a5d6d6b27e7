#pragma once

#include <cstddef>
#include <cstdint>

#include "OrluneCommonDesktopLimits.h"

// The binary form of a property list ("bplist00") names its objects by
// number, and an array or dictionary may name one object any number of
// times: a file of a few hundred bytes can stand for a tree of billions of
// values, which the property-list library builds in full when it reads the
// file. This walks the file's objects without building anything and tells
// whether the tree they stand for is small enough to build: at most
// kMaxDepth containers deep, no container within itself, and a weight of at
// most kMaxTreeWeight, every value weighing kValueWeight plus the bytes it
// holds (a UTF-16 string the UTF-8 bytes it may become), counted each time it
// is named. Only the layout is checked here; the library checks the rest.
// Stateless; any thread.
class COrluneBinaryPlistBounds {
public:
    static constexpr std::size_t kMaxDepth = orlune::limits::kPlistDepth;
    static constexpr std::uint64_t kValueWeight = orlune::limits::kPlistValueWeightBytes;
    static constexpr std::uint64_t kMaxTreeWeight = orlune::limits::kPlistTreeWeightBytes;

    // Whether the bytes begin as a binary property list does.
    static bool IsBinary(const char* pData, std::size_t nSize);
    // Whether the bytes are a binary property list whose tree is within the
    // bounds above; false for anything else.
    static bool IsWithinBounds(const char* pData, std::size_t nSize);
    // The same; bTooDeep tells whether the depth was what it broke.
    static bool IsWithinBounds(const char* pData, std::size_t nSize, bool& bTooDeep);
};
