#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Records what the process logger writes between construction and Lines():
// file logging into a private temporary folder, read back once it stopped.
class COrluneTestLogCapture {
public:
    COrluneTestLogCapture();
    ~COrluneTestLogCapture();
    COrluneTestLogCapture(const COrluneTestLogCapture&) = delete;
    COrluneTestLogCapture& operator=(const COrluneTestLogCapture&) = delete;

    // Stops logging (once) and gives every line written.
    const std::vector<std::string>& Lines();
    // The first line containing text, or an empty string.
    std::string Find(const std::string& text);
    bool Contains(const std::string& text) { return !Find(text).empty(); }

private:
    void Stop();

    std::filesystem::path m_folder;
    bool m_bStopped = false;
    std::vector<std::string> m_vecLines;
};
