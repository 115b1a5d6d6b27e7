#include "ipc/OrluneIPCSender.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "OrluneLogger.h"

std::shared_ptr<COrluneIPCSender> COrluneIPCSender::Connect(const std::string& strService,
                                                            std::chrono::steady_clock::time_point deadline) {
    orlune::ipc::CUniqueFd socket = orlune::ipc::ConnectToService(strService, deadline);
    if (!socket.Valid()) {
        return nullptr;
    }
    return std::make_shared<COrluneIPCSender>(std::move(socket));
}

bool COrluneIPCSender::IsUsable() {
    if (m_bBroken.load()) {
        return false;
    }
    if (!Acquire(std::chrono::steady_clock::now())) {
        return true;  // an exchange is running on it
    }
    struct CRelease {
        COrluneIPCSender* pSender;
        ~CRelease() { pSender->Release(); }
    } release{this};
    pollfd state{m_socket.Get(), POLLIN, 0};
    if (::poll(&state, 1, 0) == 1) {
        char c = 0;
        if ((state.revents & (POLLHUP | POLLERR)) != 0 || ::recv(m_socket.Get(), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
            m_bBroken.store(true);
            return false;
        }
    }
    return true;
}

COrluneIPCSender::EResult COrluneIPCSender::Exchange(const COrluneIPCMessage& request, bool bWantReply,
                                                     std::chrono::steady_clock::time_point deadline,
                                                     COrluneIPCMessage& reply) {
    if (!Acquire(deadline)) {
        return EResult::NoReply;
    }
    struct CRelease {
        COrluneIPCSender* pSender;
        ~CRelease() { pSender->Release(); }
    } release{this};
    if (m_bBroken.load()) {
        return EResult::Failed;
    }
    const std::uint32_t nSerial = m_nNextSerial++;
    const std::string strFrame = orlune::ipc::EncodeFrame(nSerial, request);
    if (strFrame.empty()) {
        orlune::LogError("COrluneIPCSender::Exchange - the message does not fit a frame; not sent.");
        return EResult::NoReply;
    }
    if (!WriteAll(strFrame, deadline)) {
        m_bBroken.store(true);
        return EResult::Failed;
    }
    if (!bWantReply) {
        return EResult::NoReply;
    }
    return ReadReply(nSerial, deadline, reply);
}

bool COrluneIPCSender::Acquire(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_idle.wait_until(lock, deadline, [&] { return !m_bBusy; })) {
        return false;
    }
    m_bBusy = true;
    return true;
}

void COrluneIPCSender::Release() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bBusy = false;
    }
    m_idle.notify_one();
}

bool COrluneIPCSender::WriteAll(const std::string& strFrame, std::chrono::steady_clock::time_point deadline) {
    std::size_t nDone = 0;
    while (nDone < strFrame.size()) {
        const ssize_t nSent =
            ::send(m_socket.Get(), strFrame.data() + nDone, strFrame.size() - nDone, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (nSent >= 0) {
            nDone += static_cast<std::size_t>(nSent);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        pollfd waiting{m_socket.Get(), POLLOUT, 0};
        if (::poll(&waiting, 1, orlune::ipc::MillisecondsUntil(deadline)) != 1) {
            // A frame half written leaves the stream out of step: unusable.
            return false;
        }
    }
    return true;
}

COrluneIPCSender::EResult COrluneIPCSender::ReadReply(std::uint32_t nSerial,
                                                      std::chrono::steady_clock::time_point deadline,
                                                      COrluneIPCMessage& reply) {
    for (;;) {
        orlune::ipc::CFrame frame;
        std::string strError;
        const auto result = m_reader.Next(frame, strError);
        if (result == orlune::ipc::CFrameReader::EResult::Error) {
            orlune::LogError("COrluneIPCSender - broken reply frame: " + strError + "; connection closed.");
            m_bBroken.store(true);
            return EResult::Failed;
        }
        if (result == orlune::ipc::CFrameReader::EResult::Frame) {
            if (frame.nSerial == nSerial) {
                reply = std::move(frame.message);
                return EResult::Replied;
            }
            continue;  // the late answer to an earlier request
        }
        pollfd waiting{m_socket.Get(), POLLIN, 0};
        const int nReady = ::poll(&waiting, 1, orlune::ipc::MillisecondsUntil(deadline));
        if (nReady == 0) {
            return EResult::NoReply;
        }
        if (nReady < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_bBroken.store(true);
            return EResult::Failed;
        }
        char buffer[16 * 1024];
        const ssize_t nGot = ::recv(m_socket.Get(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (nGot > 0) {
            m_reader.Append(buffer, static_cast<std::size_t>(nGot));
        } else if (nGot == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_bBroken.store(true);
            return EResult::Failed;
        }
    }
}
