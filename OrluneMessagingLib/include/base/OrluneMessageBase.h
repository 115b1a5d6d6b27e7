#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageType.h"
#include "OrluneSerializableObject.h"

// Every wire message and every local event. On the wire a message is an
// 11-byte header (magic "ORLM", total size, type, version) followed by the
// body its class writes.
class COrluneMessageBase : public COrluneSerializableObject {
public:
    COrluneMessageBase(orlune::MessageType type, std::uint8_t version);

    orlune::MessageType GetMsgType() const { return m_eMsgType; }
    std::uint8_t GetMsgVersion() const { return m_nMsgVersion; }

    // Writes the header; the size field is the whole message's measured size
    // when the storage keeps bytes, 0 when it only counts them.
    bool Save(COrluneBaseStorage& storage) const override;
    // Reads and checks the header, then agrees on the lower of the two
    // versions; the body is read as that version defines it.
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    virtual std::string GetMessageName() const = 0;

    static std::uint32_t GetSignature() { return 0x4D4C524F; }
    static std::uint32_t GetSize() { return 11; }

protected:
    orlune::MessageType m_eMsgType;
    std::uint8_t m_nMsgVersion;
};
