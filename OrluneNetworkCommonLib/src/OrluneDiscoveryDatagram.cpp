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
    while (size > kMaxSize) {
        orlune::q_string* longest = nullptr;
        for (orlune::q_string* name : names) {
            if (name != nullptr && (longest == nullptr || name->size() > longest->size())) {
                longest = name;
            }
        }
        if (longest == nullptr || longest->empty()) {
            return false;
        }
        // Two bytes per unit; the length prefix may shrink as well, which
        // only helps.
        const std::size_t excessUnits = (size - kMaxSize + 1) / 2;
        CutAt(*longest, longest->size() > excessUnits ? longest->size() - excessUnits : 0);
        shortened = true;
        if (!message.GetSerializationSize(size)) {
            return false;
        }
    }
    return true;
}
