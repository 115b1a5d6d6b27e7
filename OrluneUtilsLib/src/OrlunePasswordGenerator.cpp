#include "OrlunePasswordGenerator.h"

COrlunePasswordGenerator::COrlunePasswordGenerator() : m_randomDevice("/dev/urandom"), m_engine(m_randomDevice()) {}

std::string COrlunePasswordGenerator::GeneratePassword(std::size_t count, const std::string& alphabet) {
    std::string result;
    // An empty alphabet would make the distribution's upper bound wrap.
    if (alphabet.empty()) {
        return result;
    }
    result.reserve(count);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(alphabet[pick(m_engine)]);
    }
    return result;
}
