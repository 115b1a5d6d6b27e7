// Bytes another application offers under the network machines' drag type:
// decoding keeps within its limits and every machine it gives is well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QVariantMap>

#include "browser/NetworkMachineDragPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    using orlune::NetworkMachineDragPayload;
    const QByteArray payload(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    const auto decoded = NetworkMachineDragPayload::decode(payload);
    if (!decoded)
        return 0;
    if (decoded->nItems > NetworkMachineDragPayload::kMaxItems || decoded->machines.size() > decoded->nItems)
        std::abort();
    for (const QVariant& machine : decoded->machines) {
        const QVariantMap map = machine.toMap();
        if (map.value(QStringLiteral("MachineHostName")).toString().toUtf8().size() >
                NetworkMachineDragPayload::kMaxNameBytes ||
            map.value(QStringLiteral("MachineIp")).toULongLong() > 0xffffffffull ||
            map.value(QStringLiteral("MachineMac")).toULongLong() > 0xffffffffffffull)
            std::abort();
    }
    // What the decoder gives, the encoder writes back as a payload it takes.
    const auto again = NetworkMachineDragPayload::decode(NetworkMachineDragPayload::encode(decoded->machines));
    if (!again || again->machines.size() != decoded->machines.size())
        std::abort();
    return 0;
}
