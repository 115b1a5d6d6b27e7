#include "ipc/OrluneIPCFrame.h"

namespace orlune::ipc {

namespace {

void PutU32(std::string& strOut, std::uint32_t nValue) {
    strOut.push_back(static_cast<char>((nValue >> 24) & 0xFF));
    strOut.push_back(static_cast<char>((nValue >> 16) & 0xFF));
    strOut.push_back(static_cast<char>((nValue >> 8) & 0xFF));
    strOut.push_back(static_cast<char>(nValue & 0xFF));
}

std::uint32_t GetU32(const char* pData) {
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// Reads the body front to back; every length is checked against what is left
// before anything is taken, so no read goes past the body.
class CBodyCursor {
public:
    CBodyCursor(const char* pData, std::size_t nSize) : m_pData(pData), m_nLeft(nSize) {}

    bool U32(std::uint32_t& nValue) {
        if (m_nLeft < 4) {
            return false;
        }
        nValue = GetU32(m_pData);
        Skip(4);
        return true;
    }
    bool Text(std::string& strValue) {
        std::uint32_t nLength = 0;
        if (!U32(nLength) || nLength > m_nLeft) {
            return false;
        }
        strValue.assign(m_pData, nLength);
        Skip(nLength);
        return true;
    }
    std::size_t Left() const { return m_nLeft; }

private:
    void Skip(std::size_t n) {
        m_pData += n;
        m_nLeft -= n;
    }
    const char* m_pData;
    std::size_t m_nLeft;
};

}  // namespace

bool IsValidUtf8(const char* pData, std::size_t nSize) {
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    std::size_t i = 0;
    while (i < nSize) {
        const unsigned char c = p[i];
        std::size_t nMore = 0;
        std::uint32_t nCode = 0;
        std::uint32_t nMin = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            nMore = 1;
            nCode = c & 0x1F;
            nMin = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            nMore = 2;
            nCode = c & 0x0F;
            nMin = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            nMore = 3;
            nCode = c & 0x07;
            nMin = 0x10000;
        } else {
            return false;
        }
        if (nSize - i <= nMore) {
            return false;
        }
        for (std::size_t k = 1; k <= nMore; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
            nCode = (nCode << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if (nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) {
            return false;
        }
        i += nMore + 1;
    }
    return true;
}

std::string EncodeFrame(std::uint32_t nSerial, const COrluneIPCMessage& message) {
    if (message.Size() > kMaxEntries) {
        return {};
    }
    std::string strBody;
    PutU32(strBody, nSerial);
    PutU32(strBody, static_cast<std::uint32_t>(message.Size()));
    for (const auto& [strKey, strValue] : message.Entries()) {
        if (!IsValidUtf8(strKey.data(), strKey.size()) || !IsValidUtf8(strValue.data(), strValue.size()) ||
            strBody.size() + 8 + strKey.size() + strValue.size() > kMaxFrameBody) {
            return {};
        }
        PutU32(strBody, static_cast<std::uint32_t>(strKey.size()));
        strBody += strKey;
        PutU32(strBody, static_cast<std::uint32_t>(strValue.size()));
        strBody += strValue;
    }
    std::string strFrame;
    strFrame.reserve(kHeaderSize + strBody.size());
    PutU32(strFrame, static_cast<std::uint32_t>(strBody.size()));
    return strFrame + strBody;
}

CDecodeResult DecodeBody(const char* pData, std::size_t nSize) {
    CDecodeResult result;
    if (nSize > kMaxFrameBody) {
        result.strError = "frame too large";
        return result;
    }
    CBodyCursor cursor(pData, nSize);
    CFrame frame;
    std::uint32_t nCount = 0;
    if (!cursor.U32(frame.nSerial) || !cursor.U32(nCount)) {
        result.strError = "frame cut short";
        return result;
    }
    if (nCount > kMaxEntries) {
        result.strError = "too many entries (" + std::to_string(nCount) + ")";
        return result;
    }
    for (std::uint32_t i = 0; i < nCount; ++i) {
        std::string strKey;
        std::string strValue;
        if (!cursor.Text(strKey) || !cursor.Text(strValue)) {
            result.strError = "frame cut short";
            return result;
        }
        if (!IsValidUtf8(strKey.data(), strKey.size()) || !IsValidUtf8(strValue.data(), strValue.size())) {
            result.strError = "text is not UTF-8";
            return result;
        }
        if (frame.message.Has(strKey)) {
            result.strError = "duplicate key";
            return result;
        }
        frame.message.Set(strKey, strValue);
    }
    if (cursor.Left() != 0) {
        result.strError = "bytes after the last entry";
        return result;
    }
    result.frame = std::move(frame);
    return result;
}

void CFrameReader::Append(const char* pData, std::size_t nSize) {
    if (m_bBroken) {
        return;
    }
    if (m_nOffset > 0 && m_nOffset == m_buffer.size()) {
        m_buffer.clear();
        m_nOffset = 0;
    }
    m_buffer.append(pData, nSize);
}

CFrameReader::EResult CFrameReader::Next(CFrame& frame, std::string& strError) {
    if (m_bBroken) {
        strError = m_strError;
        return EResult::Error;
    }
    const std::size_t nHave = m_buffer.size() - m_nOffset;
    if (nHave < kHeaderSize) {
        return EResult::NeedMore;
    }
    const std::uint32_t nLength = GetU32(m_buffer.data() + m_nOffset);
    if (nLength > kMaxFrameBody) {
        m_bBroken = true;
        m_strError = "frame length " + std::to_string(nLength) + " beyond the limit";
        m_buffer.clear();
        m_nOffset = 0;
        strError = m_strError;
        return EResult::Error;
    }
    if (nHave - kHeaderSize < nLength) {
        return EResult::NeedMore;
    }
    CDecodeResult result = DecodeBody(m_buffer.data() + m_nOffset + kHeaderSize, nLength);
    m_nOffset += kHeaderSize + nLength;
    if (m_nOffset == m_buffer.size()) {
        m_buffer.clear();
        m_nOffset = 0;
    } else if (m_nOffset > kMaxFrameBody) {
        m_buffer.erase(0, m_nOffset);
        m_nOffset = 0;
    }
    if (!result.frame) {
        m_bBroken = true;
        m_strError = result.strError;
        m_buffer.clear();
        m_nOffset = 0;
        strError = m_strError;
        return EResult::Error;
    }
    frame = std::move(*result.frame);
    return EResult::Frame;
}

}  // namespace orlune::ipc
