#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orlune {

// One posted notification: its name, the object that posted it (null for
// none) and its information.
struct COrluneNotification {
    QString strName;
    const void* pSender = nullptr;
    QVariantMap mapInfo;
};

class COrluneNotificationCenter;

// An observer's registration. Destroying it (on the main thread) ends the
// registration; a notification being delivered at that moment does not reach
// it any more.
class COrluneObserverToken {
public:
    COrluneObserverToken(std::weak_ptr<COrluneNotificationCenter> wpCenter, std::uint64_t nId);
    ~COrluneObserverToken();
    COrluneObserverToken(const COrluneObserverToken&) = delete;
    COrluneObserverToken& operator=(const COrluneObserverToken&) = delete;

private:
    std::weak_ptr<COrluneNotificationCenter> m_wpCenter;
    std::uint64_t m_nId;
};

// Named notifications between the parts of one application, on the main
// thread. Post delivers synchronously, before it returns, to every observer
// of that name whose sender matches (a null sender in the registration takes
// every sender), in the order the observers registered. Observers registered
// while a notification is delivered get the next one. A post from another
// thread is refused with an ERROR line: cross-thread work goes through the
// main queue first.
class COrluneNotificationCenter : public std::enable_shared_from_this<COrluneNotificationCenter> {
public:
    using Observer = std::function<void(const COrluneNotification&)>;

    static std::shared_ptr<COrluneNotificationCenter> Create();
    // The application's centre.
    static std::shared_ptr<COrluneNotificationCenter> defaultCenter();

    [[nodiscard]] std::unique_ptr<COrluneObserverToken> addObserver(const QString& strName, const void* pSender,
                                                                    Observer observer);
    // False when refused (not on the main thread).
    bool post(const QString& strName, const void* pSender, const QVariantMap& mapInfo = {});
    // From any thread: the post happens on a later turn of the main queue.
    // False when the main queue refused the call.
    bool postOnMainQueue(const QString& strName, const void* pSender, QVariantMap mapInfo = {});

private:
    friend class COrluneObserverToken;
    struct CEntry {
        std::uint64_t nId = 0;
        QString strName;
        const void* pSender = nullptr;
        Observer observer;
        bool bActive = true;
    };

    COrluneNotificationCenter() = default;
    void removeObserver(std::uint64_t nId);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<CEntry>> m_vecEntries;
    std::uint64_t m_nNextId = 1;
};

}  // namespace orlune
