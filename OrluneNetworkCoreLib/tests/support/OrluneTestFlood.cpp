#include "OrluneTestFlood.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kPollMs = 20;
constexpr std::size_t kDiscardBytes = 4096;

}  // namespace

COrluneTestFlood::COrluneTestFlood(std::uint16_t port, const std::string& prefix, std::size_t addresses,
                                   std::size_t perAddress, std::chrono::milliseconds remakeAfter)
    : m_remakeAfter(remakeAfter), m_vecDiscard(kDiscardBytes) {
    in_addr first{};
    ::inet_pton(AF_INET, (prefix + "1").c_str(), &first);
    for (std::size_t a = 0; a < addresses; ++a) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(ntohl(first.s_addr) + static_cast<std::uint32_t>(a));
        for (std::size_t n = 0; n < perAddress; ++n) {
            m_vecFrom.push_back(from);
        }
    }
    m_to.sin_family = AF_INET;
    m_to.sin_port = htons(port);
    m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_vecDescriptors.assign(m_vecFrom.size(), -1);
    m_vecRemakeAt.assign(m_vecFrom.size(), std::chrono::steady_clock::time_point{});
}

COrluneTestFlood::~COrluneTestFlood() {
    Stop();
}

bool COrluneTestFlood::Start(bool inChild) {
    if (m_thread.joinable() || m_child > 0) {
        return false;
    }
    m_bStop.store(false);
    if (::pipe2(m_arrRound, O_CLOEXEC) != 0) {
        return false;
    }
    if (!inChild) {
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    m_child = ::fork();
    if (m_child == 0) {
        // Ended by a signal from Stop.
        Run();
        ::_exit(0);
    }
    return m_child > 0;
}

void COrluneTestFlood::Stop() {
    m_bStop.store(true);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }
    for (int& fd : m_vecDescriptors) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    for (int& fd : m_arrRound) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

bool COrluneTestFlood::WaitFirstRound(std::chrono::milliseconds timeout) {
    pollfd entry{m_arrRound[0], POLLIN, 0};
    char done = 0;
    return m_arrRound[0] >= 0 && ::poll(&entry, 1, static_cast<int>(timeout.count())) == 1 &&
           ::read(m_arrRound[0], &done, 1) == 1;
}

int COrluneTestFlood::Connect(std::size_t index) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const auto* from = reinterpret_cast<const sockaddr*>(&m_vecFrom[index]);
    const auto* to = reinterpret_cast<const sockaddr*>(&m_to);
    if (::bind(fd, from, sizeof(sockaddr_in)) != 0 || ::connect(fd, to, sizeof(sockaddr_in)) != 0) {
        ::close(fd);
        return -1;
    }
    m_nMade.fetch_add(1);
    return fd;
}

void COrluneTestFlood::Run() {
    std::vector<pollfd> entries(m_vecDescriptors.size());
    bool first = true;
    while (!m_bStop.load()) {
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < m_vecDescriptors.size() && !m_bStop.load(); ++i) {
            if (m_vecDescriptors[i] < 0 && now >= m_vecRemakeAt[i]) {
                m_vecDescriptors[i] = Connect(i);
            }
            entries[i] = {m_vecDescriptors[i], POLLIN, 0};
        }
        if (first) {
            const char done = 1;
            first = ::write(m_arrRound[1], &done, 1) != 1;
        }
        if (::poll(entries.data(), entries.size(), kPollMs) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].fd < 0 || entries[i].revents == 0) {
                continue;
            }
            // Whatever the listener says is dropped; its close is made again.
            const ssize_t got = ::recv(entries[i].fd, m_vecDiscard.data(), m_vecDiscard.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(entries[i].fd);
                m_vecDescriptors[i] = -1;
                m_vecRemakeAt[i] = std::chrono::steady_clock::now() + m_remakeAfter;
            }
        }
    }
}
