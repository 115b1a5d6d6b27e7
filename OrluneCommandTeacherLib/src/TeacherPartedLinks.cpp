#include "TeacherPartedLinks.h"

void CTeacherPartedLinks::Part(std::uint16_t mcsId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parted.set(mcsId);
}

bool CTeacherPartedLinks::HasParted(std::uint16_t mcsId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parted.test(mcsId);
}

void CTeacherPartedLinks::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parted.reset();
}
