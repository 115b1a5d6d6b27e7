#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What one lab process is told on its command line:
//   orlune-lab teacher|student --name N --machine-id ID [--user U]
//              [--connector-port P] [--discovery-port P] [--thumbnail-port P]
//              [--dismiss-seconds S] [--rejoin-seconds S] [--thumbnail-interval S]
//              [--screen WxH] [--log-level debug|info|warning|error]
//              [--frame-hashes on|off] [--log-folder DIR]
// Ports default to the production ones. A demo frame's line carries a hash
// of its picture only with --frame-hashes on (for tests that compare
// pictures): hashing every frame would cost a classroom of lab processes
// about a third of its processor time. The log goes to standard error at
// the log level, and with a folder also to log files there, as the
// applications write them, at the same level.
struct CLabOptions {
    bool bTeacher = false;
    std::string strName = "lab";
    std::string strMachineId = "LAB-MACHINE";
    std::string strUser = "Lab User";
    std::uint16_t nConnectorPort = 60000;
    std::uint16_t nDiscoveryPort = 60001;
    std::uint16_t nThumbnailPort = 60002;
    std::uint16_t nDemoPort = 60005;
    std::uint16_t nDismissSeconds = 180;
    std::uint16_t nRejoinSeconds = 180;
    std::uint8_t nThumbnailInterval = 3;
    std::uint32_t nScreenWidth = 640;
    std::uint32_t nScreenHeight = 360;
    std::string strLogLevel = "warning";
    bool bFrameHashes = false;
    std::string strLogFolder;
};

// The options, or nothing (and the reason in error) for a bad command line.
std::optional<CLabOptions> ParseLabOptions(int argc, char** argv, std::string& error);
