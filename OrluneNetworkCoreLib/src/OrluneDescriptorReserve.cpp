#include "OrluneDescriptorReserve.h"

#include <fcntl.h>
#include <unistd.h>

COrluneDescriptorReserve::~COrluneDescriptorReserve() {
    Release();
}

bool COrluneDescriptorReserve::Take() {
    while (m_vecDescriptors.size() < kDescriptors) {
        const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            Release();
            return false;
        }
        m_vecDescriptors.push_back(descriptor);
    }
    return true;
}

void COrluneDescriptorReserve::Release() {
    for (const int descriptor : m_vecDescriptors) {
        ::close(descriptor);
    }
    m_vecDescriptors.clear();
}
