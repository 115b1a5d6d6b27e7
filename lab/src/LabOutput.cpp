#include "LabOutput.h"

#include <cstdio>

void CLabOutput::Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
