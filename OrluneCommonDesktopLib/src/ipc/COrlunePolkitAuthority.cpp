#include "ipc/COrlunePolkitAuthority.h"

#include <poll.h>
#include <systemd/sd-bus.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cstring>
#include <optional>

#include "OrluneGuard.h"
#include "ipc/OrluneIPCPeer.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "ipc/OrluneQtObjectLater.h"

namespace {

constexpr std::uint32_t kAllowUserInteraction = 1;

}  // namespace

std::optional<IOrlunePeerAuthority::CSubject> IOrlunePeerAuthority::CSubject::Of(const COrluneIPCPeer& peer) {
    const auto startTime = peer.GetStartTime();
    if (!startTime) {
        return std::nullopt;
    }
    return CSubject{peer.GetPid(), *startTime, peer.GetUid()};
}

// One open question: a bus connection of its own whose socket the main loop
// watches, the pending call on it and the time-out. It reports its answer
// once (finish), never from inside the bus library's own processing.
class COrlunePolkitAuthority::CQuestion {
public:
    using Finish = std::function<void(bool bAuthorized)>;

    CQuestion(std::string strContext, Finish finish)
        : m_strContext(std::move(strContext)),
          m_finish(std::move(finish)),
          m_pReadNotifier(nullptr, &DeleteQtObjectLater<QSocketNotifier>),
          m_pWriteNotifier(nullptr, &DeleteQtObjectLater<QSocketNotifier>),
          m_pTimer(nullptr, &DeleteQtObjectLater<QTimer>) {}

    ~CQuestion() {
        m_pReadNotifier.reset();
        m_pWriteNotifier.reset();
        m_pTimer.reset();
        sd_bus_slot_unref(m_pSlot);
        if (m_pBus != nullptr) {
            sd_bus_close_unref(m_pBus);
        }
    }
    CQuestion(const CQuestion&) = delete;
    CQuestion& operator=(const CQuestion&) = delete;

    // False when the question could not be put (no bus); it is a no then.
    bool Start(const CSubject& subject, const std::string& strAction, bool bInteractive,
               std::chrono::milliseconds timeout) {
        if (const int nOpened = sd_bus_open_system(&m_pBus); nOpened < 0) {
            orlune::LogError(m_strContext + "no system bus: " + std::strerror(-nOpened));
            return false;
        }
        sd_bus_message* pRawCall = nullptr;
        if (sd_bus_message_new_method_call(m_pBus, &pRawCall, "org.freedesktop.PolicyKit1",
                                           "/org/freedesktop/PolicyKit1/Authority",
                                           "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization") < 0) {
            return false;
        }
        // subject (sa{sv}), action, details a{ss}, flags, cancellation id
        const int nAppended = sd_bus_message_append(
            pRawCall, "(sa{sv})sa{ss}us", "unix-process", 3, "pid", "u", static_cast<std::uint32_t>(subject.nPid),
            "start-time", "t", subject.nStartTime, "uid", "i", static_cast<std::int32_t>(subject.nUid),
            strAction.c_str(), 0, bInteractive ? kAllowUserInteraction : 0u, "");
        const int nCalled = nAppended < 0 ? nAppended
                                          : sd_bus_call_async(m_pBus, &m_pSlot, pRawCall, &CQuestion::OnReply, this,
                                                              static_cast<std::uint64_t>(timeout.count()) * 1000);
        sd_bus_message_unref(pRawCall);
        if (nCalled < 0) {
            orlune::LogError(m_strContext + "cannot ask polkit: " + std::strerror(-nCalled));
            return false;
        }
        const int nFd = sd_bus_get_fd(m_pBus);
        m_pReadNotifier.reset(new QSocketNotifier(nFd, QSocketNotifier::Read));
        QObject::connect(m_pReadNotifier.get(), &QSocketNotifier::activated, [this] { Pump(); });
        m_pWriteNotifier.reset(new QSocketNotifier(nFd, QSocketNotifier::Write));
        QObject::connect(m_pWriteNotifier.get(), &QSocketNotifier::activated, [this] { Pump(); });
        m_pTimer.reset(new QTimer());
        m_pTimer->setSingleShot(true);
        QObject::connect(m_pTimer.get(), &QTimer::timeout, [this, timeout] {
            orlune::LogError(m_strContext + "polkit did not answer within " + std::to_string(timeout.count()) + " ms.");
            End(false);
        });
        m_pTimer->start(timeout);
        Pump();
        return true;
    }

private:
    static int OnReply(sd_bus_message* pReply, void* pUserData, sd_bus_error*) {
        auto* pSelf = static_cast<CQuestion*>(pUserData);
        pSelf->m_answer = ORLUNE_GUARDED(false, [&] { return pSelf->Read(pReply); });
        return 0;
    }

    bool Read(sd_bus_message* pReply) const {
        if (const sd_bus_error* pError = sd_bus_message_get_error(pReply); pError != nullptr) {
            orlune::LogError(m_strContext + "polkit did not answer: " +
                             (pError->message != nullptr ? pError->message : "unknown error"));
            return false;
        }
        int bAuthorized = 0;
        int bChallenge = 0;
        if (sd_bus_message_enter_container(pReply, 'r', "bba{ss}") < 0 ||
            sd_bus_message_read(pReply, "bb", &bAuthorized, &bChallenge) < 0) {
            orlune::LogError(m_strContext + "unreadable answer from polkit.");
            return false;
        }
        if (!bAuthorized) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, m_strContext + "not authorised.");
        }
        return bAuthorized != 0;
    }

    // Runs the connection as far as it goes without waiting.
    void Pump() {
        if (m_bEnded) {
            return;
        }
        for (;;) {
            const int nProcessed = sd_bus_process(m_pBus, nullptr);
            if (m_answer) {
                End(*m_answer);
                return;
            }
            if (nProcessed < 0) {
                orlune::LogError(m_strContext + "the bus connection failed: " + std::strerror(-nProcessed));
                End(false);
                return;
            }
            if (nProcessed == 0) {
                break;
            }
        }
        const int nEvents = sd_bus_get_events(m_pBus);
        m_pWriteNotifier->setEnabled(nEvents > 0 && (nEvents & POLLOUT) != 0);
    }

    void End(bool bAuthorized) {
        m_bEnded = true;
        m_pReadNotifier->setEnabled(false);
        m_pWriteNotifier->setEnabled(false);
        m_pTimer->stop();
        m_finish(bAuthorized);
    }

    const std::string m_strContext;
    const Finish m_finish;
    sd_bus* m_pBus = nullptr;
    sd_bus_slot* m_pSlot = nullptr;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pReadNotifier;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pWriteNotifier;
    std::unique_ptr<QTimer, void (*)(QTimer*)> m_pTimer;
    std::optional<bool> m_answer;
    bool m_bEnded = false;
};

COrlunePolkitAuthority::COrlunePolkitAuthority(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

COrlunePolkitAuthority::~COrlunePolkitAuthority() = default;

bool COrlunePolkitAuthority::CheckAuthorization(const CSubject& subject, const std::string& strAction,
                                                bool bInteractive, Done done) {
    const std::string strContext = "COrlunePolkitAuthority - " + strAction + " for pid " +
                                   std::to_string(subject.nPid) + " uid " + std::to_string(subject.nUid) + ": ";
    if (m_open.count(subject.nUid) != 0) {
        // A user whose prompt nobody answers could otherwise open one after another.
        ORLUNE_LOG_LIMITED(orlune::eWarning, strContext + "a question for this user is open already; refused.");
        return false;
    }
    const uid_t nUid = subject.nUid;
    // The answer is handed on from a later turn of the main loop, where the
    // question's connection may be closed safely.
    auto finish = [this, alive = std::weak_ptr<bool>(m_pAlive), nUid, done](bool bAuthorized) {
        orlune::COrluneMainQueue::Post([this, alive, nUid, done, bAuthorized] {
            if (!alive.lock()) {
                return;
            }
            m_open.erase(nUid);
            if (done) {
                ORLUNE_GUARDED_VOID([&] { done(bAuthorized); });
            }
        });
    };
    auto pQuestion = std::make_unique<CQuestion>(strContext, finish);
    CQuestion& question = *pQuestion;
    m_open.emplace(nUid, std::move(pQuestion));
    if (!question.Start(subject, strAction, bInteractive, m_timeout)) {
        finish(false);
    }
    return true;
}
