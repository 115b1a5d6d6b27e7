#pragma once

// Test helper: the version of the top entry of the tree's debian/changelog,
// which the packages carry: "orlune (0.1.0) unstable; ..." gives "0.1.0",
// without an epoch or a Debian revision.

#include <fstream>
#include <regex>
#include <string>

namespace orlune::test {

inline std::string ChangelogVersion() {
    std::ifstream changelog(ORLUNE_CHANGELOG);
    std::string strLine;
    std::getline(changelog, strLine);
    std::smatch match;
    if (!std::regex_search(strLine, match, std::regex(R"(^\S+ \((?:\d+:)?([^-)]+))"))) {
        return "no version in: " + strLine;
    }
    return match[1];
}

}  // namespace orlune::test
