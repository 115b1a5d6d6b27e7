#pragma once

#include <mutex>
#include <string>

// The lab's stdout: one event per line, written whole and flushed at once,
// so that the driver reading the pipe sees each line as soon as it happens.
// The cores raise events on several threads; lines never interleave.
class CLabOutput {
public:
    void Line(const std::string& text);

private:
    std::mutex m_mutex;
};
