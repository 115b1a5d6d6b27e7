#include "OrluneDiscoveryDatagram.h"

#include "OrluneMessageBase.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Cuts name to at most length units, one less when that would split a
// surrogate pair.
void CutAt(orlune::q_string& name, std::size_t length) {
    if (length > 0 && length < name.size() && IsHighSurrogate(name[length - 1])) {
        --length;
    }
    name.resize(length);
}

}  // namespace

bool COrluneDiscoveryDatagram::FitNames(const COrluneMessageBase& message,
                                        std::initializer_list<orlune::q_string*> names, bool& shortened) {
    shortened = false;
    std::uint32_t size = 0;
    if (!message.GetSerializationSize(size)) {
        return false;
    }
    while (size > orlune::limits::kDiscoveryDatagramBytes) {
        orlune::q_string* longest = nullptr;
        for (orlune::q_string* name : names) {
            if (name != nullptr && (longest == nullptr || name->size() > longest->size())) {
                longest = name;
            }
        }
        if (longest == nullptr || longest->empty()) {
            return false;
        }
        // The longest name gives way, but not below the next longest, so
        // that long names end up about equally long instead of one vanishing.
        std::size_t nextLength = 0;
        std::size_t tied = 0;
        for (orlune::q_string* name : names) {
            if (name == nullptr) {
                continue;
            }
            if (name->size() == longest->size()) {
                ++tied;
            } else if (name->size() > nextLength) {
                nextLength = name->size();
            }
        }
        // Two bytes per unit; the length prefix may shrink as well, which
        // only helps.
        const std::size_t excessUnits = (size - orlune::limits::kDiscoveryDatagramBytes + 1) / 2;
        std::size_t length = longest->size() > excessUnits ? longest->size() - excessUnits : 0;
        if (tied > 1) {
            const std::size_t share = (excessUnits + tied - 1) / tied;
            length = longest->size() > share ? longest->size() - share : 0;
        } else if (length < nextLength) {
            length = nextLength;
        }
        CutAt(*longest, length);
        shortened = true;
        if (!message.GetSerializationSize(size)) {
            return false;
        }
    }
    return true;
}
