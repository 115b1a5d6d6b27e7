// Classroom files: arbitrary bytes as the file (and its backup copy) of a
// classroom folder, loaded by the persisted repository. Whatever loads must
// save into a file that loads again with the same students.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "OrluneStringHelpers.h"
#include "OrluneXmlStorage.h"
#include "RepositoryClassroomLocal.h"
#include "RepositoryLocalStorageManager.h"

namespace {

std::string g_strFolder;

void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(g_strFolder, ec);
}

// One private folder for the whole run, removed at exit.
const std::string& Folder() {
    if (g_strFolder.empty()) {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "orlune-fuzz-classrooms-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) == nullptr) {
            std::abort();
        }
        g_strFolder = strTemplate + "/";
        std::atexit(RemoveFolder);
    }
    return g_strFolder;
}

void WriteBytes(const std::string& strPath, const std::uint8_t* pData, std::size_t nSize) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
}

std::size_t CountUsers(const IOrluneEntityClassroom& classroom) {
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    classroom.GetUsers(orlune::eClassroomFilterAll, vecUsers);
    return vecUsers.size();
}

void CheckSavedFormLoadsAgain(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    auto spRecord = std::dynamic_pointer_cast<CRepositoryClassroomLocal>(spClassroom);
    if (!spRecord || spClassroom->GetId().size() != 36) {
        std::abort();
    }
    auto spSaved = std::make_shared<COrluneXmlStorage>();
    std::string strText;
    if (!spRecord->Save(spSaved) || !spSaved->SerializeToString(strText)) {
        std::abort();
    }
    auto spRead = std::make_shared<COrluneXmlStorage>();
    CRepositoryClassroomLocal reloaded;
    if (!spRead->DeserializeFromString(strText) || !reloaded.Load(spRead) ||
        CountUsers(reloaded) != CountUsers(*spClassroom)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& strFolder = Folder();
    const std::string strPath = strFolder + "6B29FC40-CA47-1067-B31D-00DD010662DA.xml";
    WriteBytes(strPath, data, size);
    WriteBytes(strPath + ".bak", data, size);

    CRepositoryLocalStorageManager manager;
    manager.InitializeStorage(orlune::utf8_To_q_string(strFolder), u"", orlune::eStorageXml);
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecClassrooms;
    manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms);
    for (const auto& spClassroom : vecClassrooms) {
        CheckSavedFormLoadsAgain(spClassroom);
    }
    return 0;
}
