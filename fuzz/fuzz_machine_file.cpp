// The machine preference file: arbitrary bytes read as the file, the typed
// keys taken out, a change made and the whole dictionary written back out and
// read again, as the options page and the helper do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/OrluneMachineFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    COrlunePlistDictionary dict = COrluneMachineFile::Parse(reinterpret_cast<const char*>(data), size, "fuzz-input");
    (void)dict.GetInteger("StartupType");
    (void)dict.GetBool("AllowOpenEnrollment");
    (void)dict.GetString("NetworkSettings");
    (void)dict.Keys();
    dict.SetUnsigned("StartupType", 1);
    const std::string xml = dict.ToXml();
    COrluneMachineFile::Parse(xml.data(), xml.size(), "fuzz-output");
    return 0;
}
