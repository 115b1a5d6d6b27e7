#include "OrluneTestLogCapture.h"

#include <algorithm>
#include <fstream>
#include <random>

#include "OrluneLogger.h"

COrluneTestLogCapture::COrluneTestLogCapture() {
    std::random_device random;
    m_folder = std::filesystem::temp_directory_path() / ("orlune-netcore-log-" + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
    GetOrluneLogger()->StartFileLogging(orlune::eDebug, m_folder.string(), 10u << 20, 50u << 20, 0);
}

COrluneTestLogCapture::~COrluneTestLogCapture() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void COrluneTestLogCapture::Stop() {
    if (m_bStopped) {
        return;
    }
    m_bStopped = true;
    GetOrluneLogger()->StopFileLogging();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream input(file);
        std::string line;
        while (std::getline(input, line)) {
            m_vecLines.push_back(line);
        }
    }
}

const std::vector<std::string>& COrluneTestLogCapture::Lines() {
    Stop();
    return m_vecLines;
}

std::string COrluneTestLogCapture::Find(const std::string& text) {
    for (const auto& line : Lines()) {
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
    return {};
}
