#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <optional>

#include "OrluneTeacherLimits.h"

namespace orlune {

// The payload of computers dragged from the network browser onto the grid: a
// JSON array of objects {"MachineHostName": text, "MachineIp": number,
// "MachineMac": number}. Decoding checks every item, because the bytes come
// from whatever application offered data of that type.
class NetworkMachineDragPayload {
public:
    static constexpr const char* kMimeType = "application/x-com.zelto.NetworkMachineDragType";
    static constexpr qsizetype kMaxBytes = static_cast<qsizetype>(limits::kDragPayloadBytes);
    static constexpr qsizetype kMaxItems = static_cast<qsizetype>(limits::kDragPayloadItems);
    static constexpr qsizetype kMaxNameBytes = static_cast<qsizetype>(limits::kDragNameBytes);

    struct CDecoded {
        // Every item of the array, well-formed or not (what the user dropped).
        qsizetype nItems = 0;
        // The well-formed machines, in order, as network machine dictionaries.
        QVariantList machines;
    };

    static QByteArray encode(const QVariantList& machines);
    // None when the bytes are not a JSON array of at most kMaxItems items (or
    // are too long); ill-typed items are left out of the machines.
    static std::optional<CDecoded> decode(const QByteArray& payload);
};

}  // namespace orlune
