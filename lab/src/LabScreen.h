#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "DisplaySynthetic.h"

class CLabChangingDisplay;

// The lab computer's screen: one primary synthetic display, installed as
// the process's display and cursor, painted with a pattern that depends on
// a seed (so that two computers, and two moments of one, differ).
class CLabScreen {
public:
    CLabScreen(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
    ~CLabScreen();

    CLabScreen(const CLabScreen&) = delete;
    CLabScreen& operator=(const CLabScreen&) = delete;

    // Paints the whole screen anew.
    void Paint(std::uint32_t seed);
    // Paints the whole screen in one colour, so that a test can tell what
    // any scaled or compressed copy of it should average to.
    void Fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetPointer(std::int32_t x, std::int32_t y);
    // While on, every capture sees the whole screen painted anew.
    void SetChanging(bool changing);

    // The pattern for a seed, blue-green-red-alpha rows without padding.
    static std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

private:
    static constexpr Platform::DisplayId kDisplay = 1;
    std::uint32_t m_nWidth;
    std::uint32_t m_nHeight;
    std::shared_ptr<Platform::DisplaySynthetic> m_spDisplay;
    std::shared_ptr<CLabChangingDisplay> m_spChanging;
    // The seed of the next picture while the screen keeps changing.
    std::atomic<std::uint32_t> m_nNextSeed{0};
};
