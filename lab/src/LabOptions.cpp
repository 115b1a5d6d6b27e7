#include "LabOptions.h"

#include <charconv>
#include <functional>
#include <limits>
#include <map>

namespace {

template <typename Number>
bool ToNumber(const std::string& text, Number& out) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<Number>::max()) {
        return false;
    }
    out = static_cast<Number>(value);
    return true;
}

}  // namespace

std::optional<CLabOptions> ParseLabOptions(int argc, char** argv, std::string& error) {
    if (argc < 2) {
        error = "usage: orlune-lab teacher|student [--option value]...";
        return std::nullopt;
    }
    CLabOptions options;
    const std::string role = argv[1];
    if (role != "teacher" && role != "student") {
        error = "the first argument is teacher or student";
        return std::nullopt;
    }
    options.bTeacher = role == "teacher";

    const std::map<std::string, std::function<bool(const std::string&)>> setters{
        {"--name", [&](const std::string& v) { return !(options.strName = v).empty(); }},
        {"--machine-id", [&](const std::string& v) { return !(options.strMachineId = v).empty(); }},
        {"--user", [&](const std::string& v) { return !(options.strUser = v).empty(); }},
        {"--connector-port", [&](const std::string& v) { return ToNumber(v, options.nConnectorPort); }},
        {"--discovery-port", [&](const std::string& v) { return ToNumber(v, options.nDiscoveryPort); }},
        {"--thumbnail-port", [&](const std::string& v) { return ToNumber(v, options.nThumbnailPort); }},
        {"--demo-port", [&](const std::string& v) { return ToNumber(v, options.nDemoPort); }},
        {"--dismiss-seconds", [&](const std::string& v) { return ToNumber(v, options.nDismissSeconds); }},
        {"--rejoin-seconds", [&](const std::string& v) { return ToNumber(v, options.nRejoinSeconds); }},
        {"--thumbnail-interval", [&](const std::string& v) { return ToNumber(v, options.nThumbnailInterval); }},
        {"--screen",
         [&](const std::string& v) {
             const auto x = v.find('x');
             return x != std::string::npos && ToNumber(v.substr(0, x), options.nScreenWidth) &&
                    ToNumber(v.substr(x + 1), options.nScreenHeight) && options.nScreenWidth > 0 &&
                    options.nScreenHeight > 0 && options.nScreenWidth <= 4096 && options.nScreenHeight <= 4096;
         }},
        {"--log-level", [&](const std::string& v) { return !(options.strLogLevel = v).empty(); }},
        {"--frame-hashes",
         [&](const std::string& v) {
             options.bFrameHashes = v == "on";
             return v == "on" || v == "off";
         }},
        {"--log-folder", [&](const std::string& v) { return !(options.strLogFolder = v).empty(); }},
    };
    for (int i = 2; i < argc; i += 2) {
        const auto setter = setters.find(argv[i]);
        if (setter == setters.end() || i + 1 >= argc) {
            error = std::string("unknown option or missing value: ") + argv[i];
            return std::nullopt;
        }
        if (!setter->second(argv[i + 1])) {
            error = std::string("bad value for ") + argv[i] + ": " + argv[i + 1];
            return std::nullopt;
        }
    }
    return options;
}
