// Classroom files: loads arbitrary bytes as XML, then reads them the way the
// classroom repository does and writes the tree back out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OrluneXmlStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    COrluneXmlStorage storage;
    if (!storage.DeserializeFromString(std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    std::string text;
    storage.ReadPair("classroom.name", text);
    std::uint32_t version = 0;
    storage.ReadPair("classroom.<xmlattr>.version", version);
    for (const auto& student : storage.GetChildren("classroom.users")) {
        orlune::q_string name;
        student->HasPair("nickname");
        student->ReadPair("machine_name", name);
        student->ReadPair("id", text);
    }
    storage.SerializeToString(text);
    COrluneXmlStorage reloaded;
    reloaded.DeserializeFromString(text);
    return 0;
}
