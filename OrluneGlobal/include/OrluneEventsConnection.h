#pragma once

#include <memory>
#include <mutex>
#include <vector>

// Lists of weak references to event sinks. A list never keeps a sink alive;
// entries whose sink has gone are purged lazily by Unadvise and Get.
template <typename T>
class CEventsConnectionBase {
public:
    using SinkPtr = std::shared_ptr<T>;

    // No duplicate check: a sink advised twice is listed (and called) twice.
    void Advise(const SinkPtr& sink) { m_vecSinks.push_back(sink); }

    // Removes the first live registration of that sink.
    void Unadvise(const SinkPtr& sink) {
        for (auto it = m_vecSinks.begin(); it != m_vecSinks.end();) {
            SinkPtr live = it->lock();
            if (!live) {
                it = m_vecSinks.erase(it);
            } else if (live.get() == sink.get()) {
                m_vecSinks.erase(it);
                return;
            } else {
                ++it;
            }
        }
    }

    // Appends every live sink, in list order, without clearing the array.
    void Get(std::vector<SinkPtr>& sinks) {
        sinks.reserve(sinks.size() + m_vecSinks.size());
        for (auto it = m_vecSinks.begin(); it != m_vecSinks.end();) {
            if (SinkPtr live = it->lock()) {
                sinks.push_back(std::move(live));
                ++it;
            } else {
                it = m_vecSinks.erase(it);
            }
        }
    }

private:
    std::vector<std::weak_ptr<T>> m_vecSinks;
};

// Each operation holds the list's own mutex. Callers take a Get snapshot and
// call the sinks after it returns, so a sink may advise or unadvise freely.
template <typename T, typename Mutex = std::mutex, typename Lock = std::lock_guard<Mutex>>
class CEventsConnectionLock : private CEventsConnectionBase<T> {
public:
    using SinkPtr = typename CEventsConnectionBase<T>::SinkPtr;
    virtual ~CEventsConnectionLock() = default;

    void Advise(const SinkPtr& sink) {
        Lock lock(m_mutex);
        CEventsConnectionBase<T>::Advise(sink);
    }
    void Unadvise(const SinkPtr& sink) {
        Lock lock(m_mutex);
        CEventsConnectionBase<T>::Unadvise(sink);
    }
    void Get(std::vector<SinkPtr>& sinks) {
        Lock lock(m_mutex);
        CEventsConnectionBase<T>::Get(sinks);
    }

private:
    Mutex m_mutex;
};

// No lock at all: the owner serialises every call, Get included (Get erases
// expired entries).
template <typename T>
class CEventsConnectionNolock : private CEventsConnectionBase<T> {
public:
    using SinkPtr = typename CEventsConnectionBase<T>::SinkPtr;
    virtual ~CEventsConnectionNolock() = default;

    void Advise(const SinkPtr& sink) { CEventsConnectionBase<T>::Advise(sink); }
    void Unadvise(const SinkPtr& sink) { CEventsConnectionBase<T>::Unadvise(sink); }
    void Get(std::vector<SinkPtr>& sinks) { CEventsConnectionBase<T>::Get(sinks); }
};
