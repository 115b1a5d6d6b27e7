// Settings text: loads arbitrary bytes as JSON, reads the children and
// writes the tree back out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OrluneJsonStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    COrluneJsonStorage storage;
    if (!storage.DeserializeFromString(std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    for (const auto& child : storage.GetChildren("")) {
        std::string text;
        double number = 0;
        child->ReadPair("", text);
        child->ReadPair("", number);
        child->GetCollection();
    }
    std::string text;
    storage.SerializeToString(text);
    return 0;
}
