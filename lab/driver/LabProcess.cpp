#include "LabProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

CLabProcess::CLabProcess(const std::string& name, int namespaceFd, const std::vector<std::string>& args,
                         const std::string& logFile, LineWatcher watcher)
    : m_strName(name), m_strLogFile(logFile), m_watcher(std::move(watcher)) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Everything the child needs is made before the fork: after it, only
    // system calls.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if ((namespaceFd >= 0 && ::setns(namespaceFd, CLONE_NEWNET) != 0) || ::dup2(toChild[0], 0) < 0 ||
            ::dup2(fromChild[1], 1) < 0 || (log >= 0 && ::dup2(log, 2) < 0)) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (log >= 0) {
        ::close(log);
    }
    if (pid < 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return;
    }
    m_pid = pid;
    m_nStdin = toChild[1];
    m_reader = std::thread([this, fd = fromChild[0]] { ReadLines(fd); });
}

CLabProcess::~CLabProcess() {
    if (m_pid > 0 && !Finish(std::chrono::seconds(20))) {
        Signal(SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_nStdin >= 0) {
        ::close(m_nStdin);
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void CLabProcess::ReadLines(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        while ((end = pending.find('\n')) != std::string::npos) {
            m_vecLines.push_back(pending.substr(0, end));
            if (m_watcher) {
                m_watcher(m_strName, m_vecLines.back());
            }
            pending.erase(0, end + 1);
        }
        m_changed.notify_all();
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    m_changed.notify_all();
}

bool CLabProcess::Send(const std::string& line) {
    if (m_nStdin < 0) {
        return false;
    }
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_nStdin, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CLabProcess::Do(const std::string& line) {
    const std::size_t from = LineCount();
    const std::string verb = line.substr(0, line.find(' '));
    if (!Send(line)) {
        return false;
    }
    std::string answer;
    WaitUntil([&](const std::vector<std::string>& lines) {
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i] == "ok " + verb || lines[i] == "fail " + verb) {
                answer = lines[i];
                return true;
            }
        }
        return false;
    });
    return answer == "ok " + verb;
}

bool CLabProcess::Matches(const std::string& line, const std::string& prefix, const std::vector<std::string>& parts) {
    if (line.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
        // A part matches a whole word of the line.
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word == part) {
                return true;
            }
        }
        return false;
    });
}

std::optional<std::size_t> CLabProcess::WaitFor(const std::string& prefix, const std::vector<std::string>& parts,
                                                std::size_t from, std::chrono::milliseconds watchdog) {
    std::optional<std::size_t> found;
    WaitUntil(
        [&](const std::vector<std::string>& lines) {
            for (std::size_t i = from; i < lines.size(); ++i) {
                if (Matches(lines[i], prefix, parts)) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        watchdog);
    return found;
}

bool CLabProcess::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                            std::chrono::milliseconds watchdog) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, watchdog, [&] { return done(m_vecLines) || m_bClosed; }) && done(m_vecLines);
}

std::vector<std::string> CLabProcess::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLines;
}

std::size_t CLabProcess::LineCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLines.size();
}

std::vector<std::string> CLabProcess::Matching(const std::string& prefix, const std::vector<std::string>& parts,
                                               std::size_t from) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> result;
    for (std::size_t i = from; i < m_vecLines.size(); ++i) {
        if (Matches(m_vecLines[i], prefix, parts)) {
            result.push_back(m_vecLines[i]);
        }
    }
    return result;
}

void CLabProcess::Signal(int signal) {
    if (m_pid > 0) {
        ::kill(m_pid, signal);
    }
}

bool CLabProcess::Finish(std::chrono::milliseconds watchdog) {
    if (m_pid <= 0) {
        return true;
    }
    if (m_nStdin >= 0) {
        ::close(m_nStdin);
        m_nStdin = -1;
    }
    // The reader sees the end of the pipe when the process has gone.
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, watchdog, [&] { return m_bClosed; })) {
            return false;
        }
    }
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return true;
}

std::string CLabProcess::LogTail() const {
    std::ifstream file(m_strLogFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    std::string tail = m_strName + " log (" + m_strLogFile + "):\n";
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) {
        tail += lines[i] + "\n";
    }
    return tail;
}

std::string CLabProcess::Field(const std::string& line, const std::string& key) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        if (word.compare(0, key.size() + 1, key + "=") == 0) {
            return word.substr(key.size() + 1);
        }
    }
    return {};
}
