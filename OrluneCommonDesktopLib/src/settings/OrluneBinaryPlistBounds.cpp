#include "settings/OrluneBinaryPlistBounds.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr char kMagic[] = "bplist00";
constexpr std::size_t kHeaderSize = sizeof(kMagic) - 1;
// The last 32 bytes: 6 unused, the size of an offset, the size of an object
// number, the number of objects, the top object, where the offsets begin.
constexpr std::size_t kTrailerSize = 32;

enum : unsigned {
    kTypeSimple = 0x0,
    kTypeInteger = 0x1,
    kTypeReal = 0x2,
    kTypeDate = 0x3,
    kTypeData = 0x4,
    kTypeAscii = 0x5,
    kTypeUtf16 = 0x6,
    kTypeUtf8 = 0x7,
    kTypeUid = 0x8,
    kTypeArray = 0xA,
    kTypeSet = 0xC,
    kTypeDict = 0xD,
};

std::uint64_t ReadBigEndian(const unsigned char* pBytes, std::size_t nBytes) {
    std::uint64_t nValue = 0;
    for (std::size_t i = 0; i < nBytes; ++i) {
        nValue = (nValue << 8) | pBytes[i];
    }
    return nValue;
}

std::uint64_t AddCapped(std::uint64_t nA, std::uint64_t nB) {
    const std::uint64_t nCap = COrluneBinaryPlistBounds::kMaxTreeWeight + 1;
    return std::min(nCap, std::min(nCap, nA) + std::min(nCap, nB));
}

// One object as its bytes describe it: its own weight, and for a container
// where the numbers of the objects it holds begin and how many there are.
struct CObject {
    std::uint64_t nWeight = 0;
    std::size_t nRefsAt = 0;
    std::uint64_t nRefs = 0;
};

class CLayout {
public:
    CLayout(const unsigned char* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool ReadTrailer() {
        if (m_nSize < kHeaderSize + kTrailerSize + 1 || std::memcmp(m_pData, kMagic, kHeaderSize) != 0) {
            return false;
        }
        const unsigned char* pTrailer = m_pData + m_nSize - kTrailerSize;
        m_nOffsetSize = pTrailer[6];
        m_nRefSize = pTrailer[7];
        m_nObjects = ReadBigEndian(pTrailer + 8, 8);
        m_nTop = ReadBigEndian(pTrailer + 16, 8);
        m_nTableAt = ReadBigEndian(pTrailer + 24, 8);
        const std::uint64_t nTableEnd = m_nSize - kTrailerSize;
        return m_nOffsetSize >= 1 && m_nOffsetSize <= 8 && m_nRefSize >= 1 && m_nRefSize <= 8 && m_nObjects >= 1 &&
               m_nTop < m_nObjects && m_nTableAt >= kHeaderSize + 1 && m_nTableAt <= nTableEnd &&
               m_nObjects <= (nTableEnd - m_nTableAt) / m_nOffsetSize;
    }

    std::uint64_t Objects() const { return m_nObjects; }
    std::uint64_t Top() const { return m_nTop; }

    // The number of the nIndex-th object a container names.
    std::uint64_t RefAt(std::size_t nRefsAt, std::uint64_t nIndex) const {
        return ReadBigEndian(m_pData + nRefsAt + nIndex * m_nRefSize, m_nRefSize);
    }

    std::optional<CObject> Describe(std::uint64_t nObject) const {
        const std::uint64_t nAt = ReadBigEndian(m_pData + m_nTableAt + nObject * m_nOffsetSize, m_nOffsetSize);
        if (nAt < kHeaderSize || nAt >= m_nTableAt) {
            return std::nullopt;
        }
        const unsigned nType = m_pData[nAt] >> 4;
        const unsigned nLow = m_pData[nAt] & 0x0F;
        CObject object;
        switch (nType) {
            case kTypeSimple:
                object.nWeight = COrluneBinaryPlistBounds::kValueWeight;
                return object;
            case kTypeInteger:
            case kTypeReal:
                if (nLow > 4) {
                    return std::nullopt;
                }
                object.nWeight = COrluneBinaryPlistBounds::kValueWeight + (1u << nLow);
                return object;
            case kTypeDate:
                object.nWeight = COrluneBinaryPlistBounds::kValueWeight + 8;
                return object;
            case kTypeUid:
                object.nWeight = COrluneBinaryPlistBounds::kValueWeight + nLow + 1;
                return object;
            default:
                break;
        }
        std::uint64_t nCount = 0;
        std::size_t nHeader = 0;
        if (!ReadCount(static_cast<std::size_t>(nAt), nCount, nHeader)) {
            return std::nullopt;
        }
        switch (nType) {
            case kTypeData:
            case kTypeAscii:
            case kTypeUtf8:
                object.nWeight = AddCapped(COrluneBinaryPlistBounds::kValueWeight, nCount);
                return object;
            case kTypeUtf16:
                // Each UTF-16 unit becomes at most three bytes of UTF-8.
                object.nWeight = AddCapped(COrluneBinaryPlistBounds::kValueWeight, AddCapped(nCount, 2 * nCount));
                return object;
            case kTypeArray:
            case kTypeSet:
            case kTypeDict: {
                const std::size_t nRefsAt = static_cast<std::size_t>(nAt) + nHeader;
                const std::uint64_t nRoom = (m_nTableAt - std::min<std::uint64_t>(nRefsAt, m_nTableAt)) / m_nRefSize;
                const std::uint64_t nRefs = nType == kTypeDict ? 2 * std::min(nCount, nRoom) : nCount;
                if (nCount > nRoom || nRefs > nRoom) {
                    return std::nullopt;
                }
                object.nWeight = COrluneBinaryPlistBounds::kValueWeight;
                object.nRefsAt = nRefsAt;
                object.nRefs = nRefs;
                return object;
            }
            default:
                return std::nullopt;
        }
    }

private:
    // The count of a string, data or container: the low half of its marker,
    // or, when that is 0xF, an integer object of 1, 2, 4 or 8 bytes after it.
    bool ReadCount(std::size_t nAt, std::uint64_t& nCount, std::size_t& nHeader) const {
        const unsigned nLow = m_pData[nAt] & 0x0F;
        if (nLow != 0x0F) {
            nCount = nLow;
            nHeader = 1;
            return true;
        }
        if (nAt + 2 > m_nTableAt) {
            return false;
        }
        const unsigned char cInteger = m_pData[nAt + 1];
        if ((cInteger >> 4) != kTypeInteger || (cInteger & 0x0F) > 3) {
            return false;
        }
        const std::size_t nBytes = std::size_t{1} << (cInteger & 0x0F);
        if (nAt + 2 + nBytes > m_nTableAt) {
            return false;
        }
        nCount = ReadBigEndian(m_pData + nAt + 2, nBytes);
        nHeader = 2 + nBytes;
        return true;
    }

    const unsigned char* m_pData;
    std::size_t m_nSize;
    std::size_t m_nOffsetSize = 0;
    std::size_t m_nRefSize = 0;
    std::uint64_t m_nObjects = 0;
    std::uint64_t m_nTop = 0;
    std::uint64_t m_nTableAt = 0;
};

enum class EVisit : unsigned char { kNotYet, kOpen, kDone };

}  // namespace

bool COrluneBinaryPlistBounds::IsBinary(const char* pData, std::size_t nSize) {
    return pData != nullptr && nSize >= kHeaderSize && std::memcmp(pData, kMagic, kHeaderSize) == 0;
}

bool COrluneBinaryPlistBounds::IsWithinBounds(const char* pData, std::size_t nSize) {
    bool bTooDeep = false;
    return IsWithinBounds(pData, nSize, bTooDeep);
}

bool COrluneBinaryPlistBounds::IsWithinBounds(const char* pData, std::size_t nSize, bool& bTooDeep) {
    bTooDeep = false;
    if (!IsBinary(pData, nSize)) {
        return false;
    }
    CLayout layout(reinterpret_cast<const unsigned char*>(pData), nSize);
    if (!layout.ReadTrailer()) {
        return false;
    }
    // The offsets lie within the file: there are fewer objects than bytes.
    std::vector<std::uint64_t> vecWeight(layout.Objects(), 0);
    std::vector<EVisit> vecVisit(layout.Objects(), EVisit::kNotYet);
    struct CFrame {
        std::uint64_t nObject;
        CObject object;
        std::uint64_t nNext;
        std::uint64_t nWeight;
    };
    std::vector<CFrame> vecStack;
    // Enters an object: a value is weighed at once, a container is opened.
    auto enter = [&](std::uint64_t nObject) -> std::optional<std::uint64_t> {
        if (nObject >= layout.Objects() || vecVisit[nObject] == EVisit::kOpen) {
            return std::nullopt;
        }
        if (vecVisit[nObject] == EVisit::kDone) {
            return vecWeight[nObject];
        }
        const auto object = layout.Describe(nObject);
        if (!object) {
            return std::nullopt;
        }
        if (object->nRefs > 0 && vecStack.size() >= kMaxDepth) {
            bTooDeep = true;
            return std::nullopt;
        }
        if (object->nRefs == 0) {
            vecVisit[nObject] = EVisit::kDone;
            vecWeight[nObject] = object->nWeight;
            return object->nWeight;
        }
        vecVisit[nObject] = EVisit::kOpen;
        vecStack.push_back(CFrame{nObject, *object, 0, object->nWeight});
        return 0;
    };
    auto top = enter(layout.Top());
    if (!top) {
        return false;
    }
    std::uint64_t nTotal = *top;
    while (!vecStack.empty()) {
        CFrame& frame = vecStack.back();
        if (frame.nNext < frame.object.nRefs) {
            const std::uint64_t nChild = layout.RefAt(frame.object.nRefsAt, frame.nNext++);
            const std::size_t nDepth = vecStack.size();
            const auto weight = enter(nChild);
            if (!weight) {
                return false;
            }
            // A container entered now adds its weight once it is done.
            if (vecStack.size() == nDepth) {
                CFrame& parent = vecStack.back();
                parent.nWeight = AddCapped(parent.nWeight, *weight);
                if (parent.nWeight > kMaxTreeWeight) {
                    return false;
                }
            }
            continue;
        }
        const CFrame done = frame;
        vecStack.pop_back();
        vecVisit[done.nObject] = EVisit::kDone;
        vecWeight[done.nObject] = done.nWeight;
        if (vecStack.empty()) {
            nTotal = done.nWeight;
        } else {
            CFrame& parent = vecStack.back();
            parent.nWeight = AddCapped(parent.nWeight, done.nWeight);
            if (parent.nWeight > kMaxTreeWeight) {
                return false;
            }
        }
    }
    return nTotal <= kMaxTreeWeight;
}
