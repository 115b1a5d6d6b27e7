#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlune {

// Turns the keypad's keyboard-style input reports (the pressed keys' usages
// in bytes 2 to 7) into the key values the keypad filter expects: a key
// newly pressed gives 1 and then its usage, a key released gives 0.
// Releases come before presses within one report. One thread at a time.
class KestrumReportAdapter {
public:
    std::vector<int> Values(const std::uint8_t* pReport, std::size_t nLength);
    // Forgets the pressed keys (the device went away).
    void Reset() { m_vecPressed.clear(); }

private:
    std::vector<std::uint8_t> m_vecPressed;
};

}  // namespace orlune
