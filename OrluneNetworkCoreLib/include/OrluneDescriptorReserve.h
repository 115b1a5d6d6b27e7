#pragma once

#include <cstddef>
#include <vector>

#include "OrluneNetworkCoreLimits.h"

// A few descriptors held back for the rest of the process. A listener holds
// them while it accepts and lets them go the moment an accept finds no
// descriptor left, so that the process can still open a file, a pipe or a
// socket while connections hold all the others; it takes them again before
// it accepts anew. Not locked: the owner guards it.
class COrluneDescriptorReserve {
public:
    static constexpr std::size_t kDescriptors = orlune::limits::kSpareDescriptors;

    COrluneDescriptorReserve() = default;
    COrluneDescriptorReserve(const COrluneDescriptorReserve&) = delete;
    COrluneDescriptorReserve& operator=(const COrluneDescriptorReserve&) = delete;
    ~COrluneDescriptorReserve();

    // Holds kDescriptors; false, holding none, when they cannot all be had.
    bool Take();
    // Closes the descriptors held.
    void Release();
    bool IsHeld() const { return !m_vecDescriptors.empty(); }

private:
    std::vector<int> m_vecDescriptors;
};
