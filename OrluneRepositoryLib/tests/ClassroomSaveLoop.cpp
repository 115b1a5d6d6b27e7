// Saves one classroom over and over, for the tests that kill it at random
// moments: loads the folder given as the first argument, takes the
// classroom whose id is the second, and from the number in its description
// ("save N") on sets "save N+1", saves, writes N+1 and a line feed to
// stdout, and so on until it is killed. Exits 1 when the classroom cannot be
// loaded or a save fails.

#include <unistd.h>

#include <memory>
#include <string>

#include "OrluneStringHelpers.h"
#include "RepositoryLocalStorageManager.h"

namespace {

const std::string kPrefix = "save ";

bool WriteLine(const std::string& strLine) {
    const std::string strText = strLine + "\n";
    return ::write(STDOUT_FILENO, strText.data(), strText.size()) == static_cast<ssize_t>(strText.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    CRepositoryLocalStorageManager manager;
    if (!manager.InitializeStorage(orlune::utf8_To_q_string(argv[1]), u"", orlune::eStorageXml)) {
        return 1;
    }
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!manager.GetClassroom(argv[2], spClassroom)) {
        return 1;
    }
    const std::string strDescription = orlune::q_string_To_utf8(spClassroom->GetDescription());
    if (strDescription.rfind(kPrefix, 0) != 0) {
        return 1;
    }
    for (unsigned long nSave = std::stoul(strDescription.substr(kPrefix.size())) + 1;; ++nSave) {
        spClassroom->SetDescription(orlune::utf8_To_q_string(kPrefix + std::to_string(nSave)));
        if (!manager.UpdateClassroom(spClassroom) || !WriteLine(std::to_string(nSave))) {
            return 1;
        }
    }
}
