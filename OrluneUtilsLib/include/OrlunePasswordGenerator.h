#pragma once

#include <cstddef>
#include <random>
#include <string>

// Draws random strings from an alphabet. Seeded once from /dev/urandom;
// an instance belongs to one thread at a time.
class COrlunePasswordGenerator {
public:
    // Throws when the random device cannot be opened.
    COrlunePasswordGenerator();

    // count characters, each drawn uniformly from alphabet; empty when the
    // alphabet is empty.
    std::string GeneratePassword(std::size_t count, const std::string& alphabet);

private:
    std::random_device m_randomDevice;
    std::mt19937 m_engine;
};
