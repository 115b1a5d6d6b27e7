#include "settings/OrluneUnreadableMachineFile.h"

#include <sys/stat.h>

#include <cerrno>

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "logging/OrluneSystemLog.h"
#include "settings/OrluneMachineFile.h"

namespace {

bool SameBytes(const std::string& strA, const std::string& strB) {
    std::error_code ec;
    const auto nSizeA = std::filesystem::file_size(strA, ec);
    if (ec || nSizeA != std::filesystem::file_size(strB, ec) || ec) {
        return false;
    }
    std::ifstream a(strA, std::ios::binary);
    std::ifstream b(strB, std::ios::binary);
    std::array<char, 64 * 1024> bufA{};
    std::array<char, 64 * 1024> bufB{};
    while (a && b) {
        a.read(bufA.data(), bufA.size());
        b.read(bufB.data(), bufB.size());
        if (a.gcount() != b.gcount() || !std::equal(bufA.begin(), bufA.begin() + a.gcount(), bufB.begin())) {
            return false;
        }
    }
    return a.eof() && b.eof();
}

// Why the file, or a value the writer replaces, cannot be read; "" when it can.
std::string ProblemOf(const std::string& strPath, const std::vector<std::string>& vecReplacedKeys) {
    std::string strProblem;
    const COrlunePlistDictionary dict = COrluneMachineFile::Load(strPath, strProblem);
    for (const std::string& strKey : vecReplacedKeys) {
        if (!strProblem.empty()) {
            break;
        }
        strProblem = COrluneMachineFile::ValueProblem(dict, strKey);
    }
    return strProblem;
}

}  // namespace

bool COrluneUnreadableMachineFile::KeepBeforeReplacing(const std::string& strPath,
                                                       const std::vector<std::string>& vecReplacedKeys,
                                                       std::string& strSaid) {
    strSaid.clear();
    return ORLUNE_GUARDED(false, [&] {
        const std::string strProblem = ProblemOf(strPath, vecReplacedKeys);
        if (strProblem.empty()) {
            return true;
        }
        std::string strWhat = "The machine settings file ";
        strWhat += strPath;
        strWhat += " cannot be read wholly (";
        strWhat += strProblem;
        strWhat += ')';
        std::error_code ec;
        for (std::size_t n = 0; n < orlune::limits::kUnreadableMachineFileCopies; ++n) {
            // Built by appending: in the Release build g++ 12 misreads a
            // literal prefixed to a temporary as an overflowing copy.
            std::string strCopy = strPath + kSuffix;
            if (n > 0) {
                strCopy += '.';
                strCopy += std::to_string(n);
            }
            struct stat st {};
            const bool bTaken = ::lstat(strCopy.c_str(), &st) == 0;
            if (!bTaken && errno != ENOENT) {
                ec = std::error_code(errno, std::generic_category());
                break;
            }
            if (bTaken && !SameBytes(strPath, strCopy)) {
                continue;
            }
            if (!bTaken && !std::filesystem::copy_file(strPath, strCopy, std::filesystem::copy_options::none, ec)) {
                if (ec == std::errc::file_exists) {
                    continue;
                }
                break;
            }
            strSaid = strWhat + "; a copy of it as it was is kept as " + strCopy + ".";
            orlune::LogWarning("COrluneUnreadableMachineFile - " + strSaid);
            orlune::WriteSystemLog(strSaid);
            return true;
        }
        strSaid = strWhat + ", and no copy of it could be kept beside it";
        if (ec) {
            strSaid += ": ";
            strSaid += ec.message();
        }
        strSaid += "; it is left as it is.";
        orlune::LogError("COrluneUnreadableMachineFile - " + strSaid);
        orlune::WriteSystemLog(strSaid);
        return false;
    });
}
