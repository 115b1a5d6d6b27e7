#pragma once

// Test helper: records what the process logger writes while a test runs.
//
//     COrluneLogCapture capture;                 // file logging into a fresh temporary folder
//     ... code under test ...
//     EXPECT_EQ(capture.Count("ERROR", "CFoo::Bar - bad input."), 1u);
//
// The first query stops file logging (so every queued record is on disk) and
// reads the files once; the destructor stops logging and removes the folder.
// Only one capture may run at a time, and file logging must be off when it
// starts (the logger is one per process). Every rate limit of the process
// starts afresh with it, so what an earlier case logged leaves out nothing.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"

// What one rate-limited place in the code may write, typed here apart from
// the logger's own figures so that tests of other components catch a limit
// that grew: five lines in each ten seconds.
inline constexpr std::size_t kLimitedLinesPerPeriod = 5;
inline constexpr std::chrono::seconds kLimitedLinesPeriod{10};

// One parsed log line.
struct COrluneLogRecord {
    std::string strSeverity;
    std::string strTime;
    std::string strProcess;
    std::uint64_t nProcessId = 0;
    std::uint64_t nThreadId = 0;
    std::string strText;
};

namespace orlune::test {

// A new, empty folder under the system's temporary folder; empty path on failure.
inline std::filesystem::path MakeTempFolder(const std::string& prefix = "orlune-test-") {
    std::error_code ec;
    std::string strTemplate = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    if (ec || ::mkdtemp(strTemplate.data()) == nullptr) {
        return {};
    }
    return strTemplate;
}

// The counter of a log file name "YYYYmmdd_HHMMSS_NNNNN.log", if it has that form.
inline std::optional<unsigned long> LogFileCounter(const std::filesystem::path& file) {
    static const std::regex kName(R"(\d{8}_\d{6}_(\d{5,})\.log)");
    std::smatch match;
    const std::string strName = file.filename().string();
    if (!std::regex_match(strName, match, kName)) {
        return std::nullopt;
    }
    return std::stoul(match[1].str());
}

// The log files of a folder, oldest (lowest counter) first.
inline std::vector<std::filesystem::path> ListLogFiles(const std::filesystem::path& folder) {
    std::vector<std::pair<unsigned long, std::filesystem::path>> vecFiles;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (auto counter = LogFileCounter(entry.path()); counter && entry.is_regular_file()) {
            vecFiles.emplace_back(*counter, entry.path());
        }
    }
    std::sort(vecFiles.begin(), vecFiles.end());
    std::vector<std::filesystem::path> vecResult;
    for (auto& file : vecFiles) {
        vecResult.push_back(std::move(file.second));
    }
    return vecResult;
}

// Every line of every log file of a folder, in file order.
inline std::vector<std::string> ReadLogLines(const std::filesystem::path& folder) {
    std::vector<std::string> vecLines;
    for (const auto& file : ListLogFiles(folder)) {
        std::ifstream stream(file);
        for (std::string strLine; std::getline(stream, strLine);) {
            vecLines.push_back(std::move(strLine));
        }
    }
    return vecLines;
}

// Splits "[sev] [time] [process - pid] [tid] text"; nullopt for any other line.
inline std::optional<COrluneLogRecord> ParseLogLine(const std::string& line) {
    static const std::regex kLine(R"(\[([^\]]+)\] \[([^\]]+)\] \[(.*?) - (\d+)\] \[(\d+)\] ([\s\S]*))");
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
        return std::nullopt;
    }
    return COrluneLogRecord{
        match[1].str(), match[2].str(), match[3].str(), std::stoull(match[4].str()), std::stoull(match[5].str()),
        match[6].str()};
}

// The records of a folder's log files; a line that is not a record continues
// the text of the record before it (a message holding line feeds).
inline std::vector<COrluneLogRecord> ReadLogRecords(const std::filesystem::path& folder) {
    std::vector<COrluneLogRecord> vecRecords;
    for (const auto& strLine : ReadLogLines(folder)) {
        if (auto record = ParseLogLine(strLine)) {
            vecRecords.push_back(std::move(*record));
        } else if (!vecRecords.empty()) {
            vecRecords.back().strText += "\n" + strLine;
        }
    }
    return vecRecords;
}

}  // namespace orlune::test

class COrluneLogCapture {
public:
    explicit COrluneLogCapture(orlune::log_severity_level level = orlune::eDebug)
        : m_pathFolder(orlune::test::MakeTempFolder("orlune-log-")) {
        COrluneLogRateLimit::StartAfresh();
        m_bStarted = !m_pathFolder.empty() &&
                     GetOrluneLogger()->StartFileLogging(level, m_pathFolder.string(), 10485760, 52428800, 0);
    }

    ~COrluneLogCapture() {
        GetOrluneLogger()->StopFileLogging();
        if (!m_pathFolder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_pathFolder, ec);
        }
    }

    COrluneLogCapture(const COrluneLogCapture&) = delete;
    COrluneLogCapture& operator=(const COrluneLogCapture&) = delete;

    bool IsCapturing() const { return m_bStarted; }
    const std::filesystem::path& GetFolder() const { return m_pathFolder; }

    // Stops file logging and returns every record written since the start.
    const std::vector<COrluneLogRecord>& Records() {
        if (!m_bRead) {
            GetOrluneLogger()->StopFileLogging();
            m_vecRecords = orlune::test::ReadLogRecords(m_pathFolder);
            m_bRead = true;
        }
        return m_vecRecords;
    }

    // Records whose severity name ("ERROR", ...) and text are exactly these.
    std::size_t Count(std::string_view severity, std::string_view text) {
        const auto& vecRecords = Records();
        return static_cast<std::size_t>(std::count_if(vecRecords.begin(), vecRecords.end(), [&](const auto& r) {
            return r.strSeverity == severity && r.strText == text;
        }));
    }

    // Records of that severity whose text contains the fragment.
    std::size_t CountContaining(std::string_view severity, std::string_view fragment) {
        const auto& vecRecords = Records();
        return static_cast<std::size_t>(std::count_if(vecRecords.begin(), vecRecords.end(), [&](const auto& r) {
            return r.strSeverity == severity && r.strText.find(fragment) != std::string::npos;
        }));
    }

private:
    std::filesystem::path m_pathFolder;
    bool m_bStarted = false;
    bool m_bRead = false;
    std::vector<COrluneLogRecord> m_vecRecords;
};
