#pragma once

// Test helper: whether a Unix socket of this network namespace listens on a
// path. A socket file appears at the bind, a moment before the listen, so its
// mere presence is no sign of readiness: a connection in between is refused,
// and the caller then waits for an answer that never comes.

#include <fstream>
#include <sstream>
#include <string>

namespace orlune::test {

inline bool UnixSocketListens(const std::string& strPath) {
    constexpr unsigned long kAcceptingConnections = 0x10000;
    std::ifstream table("/proc/net/unix");
    std::string strLine;
    std::getline(table, strLine);
    while (std::getline(table, strLine)) {
        std::istringstream fields(strLine);
        std::string strSlot, strRefs, strProtocol, strFlags, strType, strState, strInode, strName;
        if (fields >> strSlot >> strRefs >> strProtocol >> strFlags >> strType >> strState >> strInode >> strName &&
            strName == strPath && (std::stoul(strFlags, nullptr, 16) & kAcceptingConnections) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace orlune::test
