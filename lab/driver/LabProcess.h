#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One orlune-lab process started inside a network namespace (entered with
// setns in the child before exec). Commands go to its stdin; every line it
// prints is kept, in order, and can be awaited under a watchdog. Its stderr
// (the core's log) goes to a file, for a failing test to show.
class CLabProcess {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kWatchdog{30};

    // Called with every line as it arrives, on the reading thread, while the
    // lines are locked: it must not call the process object back.
    using LineWatcher = std::function<void(const std::string& name, const std::string& line)>;

    // namespaceFd: a descriptor of the namespace to run in (-1: this one).
    CLabProcess(const std::string& name, int namespaceFd, const std::vector<std::string>& args,
                const std::string& logFile, LineWatcher watcher = {});
    ~CLabProcess();

    CLabProcess(const CLabProcess&) = delete;
    CLabProcess& operator=(const CLabProcess&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    // The process id (for /proc and signals), or -1 once it was reaped.
    pid_t GetPid() const { return m_pid; }
    const std::string& GetName() const { return m_strName; }

    // Writes one command line; false once the process is gone.
    bool Send(const std::string& line);
    // Sends the command and waits for its "ok <verb>" (true) or "fail <verb>".
    bool Do(const std::string& line);

    // Index of the first line at or after from that starts with prefix and
    // holds every one of parts; waits for it up to the watchdog.
    std::optional<std::size_t> WaitFor(const std::string& prefix, const std::vector<std::string>& parts = {},
                                       std::size_t from = 0, std::chrono::milliseconds watchdog = kWatchdog);
    // Waits until the predicate over all lines so far holds.
    bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                   std::chrono::milliseconds watchdog = kWatchdog);
    std::vector<std::string> Lines() const;
    std::size_t LineCount() const;
    // Lines from index from on that start with prefix and hold every part.
    std::vector<std::string> Matching(const std::string& prefix, const std::vector<std::string>& parts = {},
                                      std::size_t from = 0) const;

    // Sends a signal (SIGKILL: the process dies without a word).
    void Signal(int signal);
    // Closes stdin, waits (bounded) for the exit and reaps the process.
    bool Finish(std::chrono::milliseconds watchdog = kWatchdog);
    // The last lines of its log, for failure messages.
    std::string LogTail() const;

    // The value of "key=" in a line, or "".
    static std::string Field(const std::string& line, const std::string& key);

private:
    void ReadLines(int fd);
    static bool Matches(const std::string& line, const std::string& prefix, const std::vector<std::string>& parts);

    std::string m_strName;
    std::string m_strLogFile;
    LineWatcher m_watcher;
    pid_t m_pid = -1;
    int m_nStdin = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_vecLines;
    bool m_bClosed = false;
};
