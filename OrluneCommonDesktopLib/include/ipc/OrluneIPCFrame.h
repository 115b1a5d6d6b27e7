#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "OrluneCommonDesktopLimits.h"
#include "ipc/OrluneIPCMessage.h"

// The framing of local-IPC messages on a stream socket. All numbers are
// unsigned 32-bit big-endian:
//
//   length            bytes that follow (serial .. last value), at most kMaxFrameBody
//   serial            chosen by the sender of a request; a reply carries the
//                     serial of its request
//   count             entries that follow, at most kMaxEntries
//   count x { key length, key bytes, value length, value bytes }
//
// Keys and values are UTF-8 (checked strictly), keys are unique, and the
// entries fill the body exactly. Anything else is a broken stream: the
// connection it came from cannot be trusted to be in step any more.
namespace orlune::ipc {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kMaxFrameBody = limits::kIpcFrameBodyBytes;
constexpr std::size_t kMaxEntries = limits::kIpcFrameEntries;

struct CFrame {
    std::uint32_t nSerial = 0;
    COrluneIPCMessage message;
};

// The whole frame, header included; empty when the message does not fit the
// limits above (or holds text that is not UTF-8).
std::string EncodeFrame(std::uint32_t nSerial, const COrluneIPCMessage& message);

// A frame body (the bytes after the length); an error text when it breaks a rule.
struct CDecodeResult {
    std::optional<CFrame> frame;
    std::string strError;
};
CDecodeResult DecodeBody(const char* pData, std::size_t nSize);

bool IsValidUtf8(const char* pData, std::size_t nSize);

// Collects the bytes of one stream and cuts them into frames. Never holds
// more than one frame's worth of bytes: a length beyond the limit is an error
// as soon as its header has arrived. One reader per stream; not thread-safe.
class CFrameReader {
public:
    enum class EResult { NeedMore, Frame, Error };

    void Append(const char* pData, std::size_t nSize);
    // Takes the next complete frame out of what was appended. After Error the
    // reader stays in error; strError says why.
    EResult Next(CFrame& frame, std::string& strError);
    // Bytes held that are not yet a whole frame (a cut frame at end of stream).
    std::size_t Pending() const { return m_buffer.size() - m_nOffset; }

private:
    std::string m_buffer;
    std::size_t m_nOffset = 0;
    bool m_bBroken = false;
    std::string m_strError;
};

}  // namespace orlune::ipc
