#include "ipc/OrluneIPCConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include "OrluneCommonDesktopLimits.h"
#include "ipc/OrluneIPCListener.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneLogger.h"
#include "ipc/OrluneQtObjectLater.h"
#include "queue/OrluneMainQueue.h"

COrluneIPCConnection::COrluneIPCConnection(orlune::ipc::CUniqueFd socket, std::shared_ptr<COrluneIPCPeer> pPeer,
                                           std::string strService, std::weak_ptr<COrluneIPCListener> listener)
    : m_socket(std::move(socket)),
      m_pPeer(std::move(pPeer)),
      m_strService(std::move(strService)),
      m_listener(std::move(listener)),
      m_pReadNotifier(nullptr, &DeleteQtObjectLater<QSocketNotifier>),
      m_pWriteNotifier(nullptr, &DeleteQtObjectLater<QSocketNotifier>),
      m_pIdleTimer(nullptr, &DeleteQtObjectLater<QTimer>),
      m_pFrameTimer(nullptr, &DeleteQtObjectLater<QTimer>) {}

COrluneIPCConnection::~COrluneIPCConnection() = default;

std::string COrluneIPCConnection::Describe() const {
    return m_strService + " peer pid " + std::to_string(m_pPeer->GetPid()) + " uid " +
           std::to_string(m_pPeer->GetUid());
}

void COrluneIPCConnection::Start() {
    std::weak_ptr<COrluneIPCConnection> weak = weak_from_this();
    m_pReadNotifier.reset(new QSocketNotifier(m_socket.Get(), QSocketNotifier::Read));
    QObject::connect(m_pReadNotifier.get(), &QSocketNotifier::activated, [weak] {
        if (auto self = weak.lock()) {
            self->OnReadable();
        }
    });
    m_pWriteNotifier.reset(new QSocketNotifier(m_socket.Get(), QSocketNotifier::Write));
    m_pWriteNotifier->setEnabled(false);
    QObject::connect(m_pWriteNotifier.get(), &QSocketNotifier::activated, [weak] {
        if (auto self = weak.lock()) {
            self->OnWritable();
        }
    });
    m_pIdleTimer.reset(new QTimer());
    m_pIdleTimer->setSingleShot(true);
    QObject::connect(m_pIdleTimer.get(), &QTimer::timeout, [weak] {
        if (auto self = weak.lock()) {
            self->OnIdle();
        }
    });
    m_pIdleTimer->start(COrluneIPCSettings::GetPeerIdleTimeout());
    // Started by a frame's first byte and not again until that frame is
    // whole: a peer that trickles a frame in holds its connection no longer.
    m_pFrameTimer.reset(new QTimer());
    m_pFrameTimer->setSingleShot(true);
    QObject::connect(m_pFrameTimer.get(), &QTimer::timeout, [weak] {
        if (auto self = weak.lock()) {
            self->OnFrameTimeout();
        }
    });
}

void COrluneIPCConnection::OnReadable() {
    const auto self = shared_from_this();
    if (m_bRefused) {
        End("", false);
        return;
    }
    for (std::size_t nRead = 0; nRead < orlune::limits::kIpcReadsPerWakeup && !m_bEnded; ++nRead) {
        char buffer[orlune::limits::kIpcReadChunkBytes];
        const ssize_t nGot = ::recv(m_socket.Get(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (nGot < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                End(std::string("read failed: ") + std::strerror(errno), true);
            }
            return;
        }
        if (nGot == 0) {
            if (m_reader.Pending() != 0) {
                End("the stream ended inside a frame", true);
            } else {
                End("", false);
            }
            return;
        }
        m_pIdleTimer->start(COrluneIPCSettings::GetPeerIdleTimeout());
        m_reader.Append(buffer, static_cast<std::size_t>(nGot));
        orlune::ipc::CFrame frame;
        std::string strError;
        bool bFrameEnded = false;
        for (;;) {
            const auto result = m_reader.Next(frame, strError);
            if (result == orlune::ipc::CFrameReader::EResult::NeedMore) {
                if (m_reader.Pending() == 0) {
                    m_pFrameTimer->stop();
                } else if (bFrameEnded || !m_pFrameTimer->isActive()) {
                    m_pFrameTimer->start(COrluneIPCSettings::GetFrameTimeout());
                }
                break;
            }
            bFrameEnded = true;
            if (result == orlune::ipc::CFrameReader::EResult::Error) {
                End("broken frame: " + strError, true);
                return;
            }
            // Refused from another thread meanwhile: its hop here may still be on its way.
            if (m_bRefused) {
                End("", false);
                return;
            }
            if (auto pListener = m_listener.lock()) {
                pListener->OnMessage(self, frame.nSerial, frame.message);
            }
            if (m_bEnded) {
                return;
            }
        }
    }
}

bool COrluneIPCConnection::Write(const std::string& strFrame) {
    if (m_bEnded) {
        return false;
    }
    if (m_strOutput.size() + strFrame.size() > orlune::limits::kIpcPendingOutputBytes) {
        End("the peer does not read its replies", true);
        return false;
    }
    m_strOutput += strFrame;
    Flush();
    return !m_bEnded;
}

void COrluneIPCConnection::Flush() {
    while (!m_strOutput.empty()) {
        const ssize_t nSent =
            ::send(m_socket.Get(), m_strOutput.data(), m_strOutput.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (nSent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                m_pWriteNotifier->setEnabled(true);
                return;
            }
            End(std::string("write failed: ") + std::strerror(errno), false);
            return;
        }
        m_strOutput.erase(0, static_cast<std::size_t>(nSent));
    }
    m_pWriteNotifier->setEnabled(false);
}

void COrluneIPCConnection::OnWritable() {
    const auto self = shared_from_this();
    Flush();
}

void COrluneIPCConnection::OnIdle() {
    const auto self = shared_from_this();
    Log("COrluneIPCConnection - " + Describe() + ": idle too long; disconnected.", orlune::eInfo);
    End("", false);
}

void COrluneIPCConnection::OnFrameTimeout() {
    const auto self = shared_from_this();
    End("a frame did not arrive whole within " + std::to_string(COrluneIPCSettings::GetFrameTimeout().count()) + " ms",
        false);
}

void COrluneIPCConnection::Disconnect() {
    const auto self = shared_from_this();
    End("", false);
}

void COrluneIPCConnection::Refuse() {
    m_bRefused = true;
    if (orlune::COrluneMainQueue::IsMainThread()) {
        Disconnect();
        return;
    }
    orlune::COrluneMainQueue::Post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->Disconnect();
        }
    });
}

void COrluneIPCConnection::Shutdown() {
    m_bEnded = true;
    m_pReadNotifier.reset();
    m_pWriteNotifier.reset();
    m_pIdleTimer.reset();
    m_pFrameTimer.reset();
    m_socket.Reset();
}

void COrluneIPCConnection::Log(const std::string& strLine, orlune::log_severity_level level) {
    // The peer provokes these at will: the listener passes a few per period.
    if (auto pListener = m_listener.lock()) {
        pListener->LogForPeer(strLine, level);
    } else {
        GetOrluneLogger()->LogMessage(strLine, level);
    }
}

void COrluneIPCConnection::End(const std::string& strWhy, bool bError) {
    if (m_bEnded) {
        return;
    }
    if (!strWhy.empty()) {
        Log("COrluneIPCConnection - " + Describe() + ": " + strWhy + "; connection closed.",
            bError ? orlune::eError : orlune::eWarning);
    }
    Shutdown();
    if (auto pListener = m_listener.lock()) {
        pListener->OnConnectionEnded(this);
    }
}
