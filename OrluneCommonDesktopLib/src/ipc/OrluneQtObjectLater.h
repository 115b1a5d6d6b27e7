#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <type_traits>

// Deleter for Qt objects that may be released from inside one of their own
// signals (a socket notifier ending its connection): signals are cut at once,
// the object itself goes on the next turn of the event loop.
template <class T>
void DeleteQtObjectLater(T* pObject) {
    if (pObject != nullptr) {
        // Its descriptor is closed right after this: the notifier must not watch it any more.
        if constexpr (std::is_base_of_v<QSocketNotifier, T>) {
            pObject->setEnabled(false);
        }
        QObject::disconnect(pObject, nullptr, nullptr, nullptr);
        pObject->deleteLater();
    }
}
