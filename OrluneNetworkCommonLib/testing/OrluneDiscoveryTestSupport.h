#pragma once

// Test helpers for discovery: the wire bytes of a message written out field
// by field, and a classroom-events sink that records what it is handed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IOrluneClassroomEvents.h"
#include "OrluneMessageBase.h"
#include "OrluneTestRecorder.h"

// Little-endian fields as the wire encoding writes them; strings shorter than
// 255 units only (one length byte).
class COrluneWireBytes {
public:
    COrluneWireBytes& U8(std::uint8_t value) {
        m_vecBody.push_back(value);
        return *this;
    }
    COrluneWireBytes& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    COrluneWireBytes& U32(std::uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    COrluneWireBytes& Str(const std::string& text) {
        U8(static_cast<std::uint8_t>(text.size()));
        m_vecBody.insert(m_vecBody.end(), text.begin(), text.end());
        return *this;
    }
    COrluneWireBytes& WStr(const std::u16string& text) {
        U8(static_cast<std::uint8_t>(text.size()));
        for (char16_t unit : text) {
            U16(static_cast<std::uint16_t>(unit));
        }
        return *this;
    }
    // The sender's application fields that end every discovery message.
    COrluneWireBytes& AppInfo(const std::string& version, std::uint32_t build, std::uint8_t type,
                              std::uint32_t session) {
        return Str(version).U32(build).U8(type).U32(session);
    }

    // "ORLM", total size, type, version, then the body.
    std::vector<std::uint8_t> Message(std::uint16_t type, std::uint8_t version) const {
        COrluneWireBytes whole;
        whole.U32(0x4D4C524F).U32(static_cast<std::uint32_t>(11 + m_vecBody.size())).U16(type).U8(version);
        whole.m_vecBody.insert(whole.m_vecBody.end(), m_vecBody.begin(), m_vecBody.end());
        return whole.m_vecBody;
    }

private:
    std::vector<std::uint8_t> m_vecBody;
};

// Records every message handed to it, in order, and lets a test wait for one
// that matches.
class COrluneRecordingClassroomSink : public IOrluneClassroomEvents {
public:
    using MessagePtr = std::shared_ptr<COrluneMessageBase>;

    bool OnDiscoveryMessageReceived(const MessagePtr& message) override {
        m_recorder.Record([&] { m_vecDiscovery.push_back(message); });
        return true;
    }
    bool OnClassroomMessageReceived(const MessagePtr& message) override {
        m_recorder.Record([&] { m_vecClassroom.push_back(message); });
        return true;
    }

    // The first discovery message at or after index from that matches.
    MessagePtr WaitForDiscovery(const std::function<bool(const COrluneMessageBase&)>& matches,
                                std::chrono::milliseconds timeout, std::size_t from = 0) {
        MessagePtr found;
        m_recorder.WaitFor(
            [&] {
                for (std::size_t i = from; i < m_vecDiscovery.size(); ++i) {
                    if (matches(*m_vecDiscovery[i])) {
                        found = m_vecDiscovery[i];
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return found;
    }

    std::vector<MessagePtr> Discovery() {
        return m_recorder.Locked([&] { return m_vecDiscovery; });
    }

private:
    COrluneTestRecorder m_recorder;
    std::vector<MessagePtr> m_vecDiscovery;
    std::vector<MessagePtr> m_vecClassroom;
};
