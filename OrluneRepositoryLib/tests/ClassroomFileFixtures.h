#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "OrluneLogCapture.h"
#include "RepositoryClassroomLocal.h"
#include "RepositoryUserLocal.h"

namespace orlune::test {

inline const std::string kClassroomId = "6B29FC40-CA47-1067-B31D-00DD010662DA";
inline const std::string kStudentId = "0F8FAD5B-D9CB-469F-A165-70867728950E";
inline const std::string kMachineId = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
inline const std::string kOtherStudentId = "1C0D7B2E-5F3A-4B6C-8D9E-0A1B2C3D4E5F";
// 10.0.0.5 with its first octet in the lowest byte.
inline constexpr std::uint32_t kStudentIP = 83886090u;
// 00:1A:2B:3C:4D:5E with its first octet in the lowest byte.
inline constexpr std::uint64_t kStudentMAC = 103685814950400ull;

// A classroom "Math" with one persistent student on machine "Lab 1", as its
// file is written: declaration, line feed, the elements without any
// indentation, no line feed at the end.
inline const std::string kSampleFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<classroom><id>" +
    kClassroomId +
    "</id><name>Math</name><domain/><description/><auth/>"
    "<global>false</global><openenrollment>false</openenrollment><users><user_" +
    kStudentId + "><id>" + kStudentId +
    "</id><machine_name>Lab 1</machine_name><ip_address>10.0.0.5</ip_address>"
    "<mac_address>103685814950400</mac_address><machine_id>" +
    kMachineId + "</machine_id></user_" + kStudentId + "></users></classroom>";

inline std::shared_ptr<CRepositoryUserLocal> MakeSampleStudent(const std::string& strId = kStudentId) {
    auto spUser = std::make_shared<CRepositoryUserLocal>();
    spUser->SetId(strId);
    spUser->SetPersistent(true);
    spUser->SetMachineName(u"Lab 1");
    spUser->SetIPAddress(kStudentIP);
    spUser->SetMACAddress(kStudentMAC);
    spUser->SetMachineId(kMachineId);
    return spUser;
}

inline std::shared_ptr<CRepositoryClassroomLocal> MakeSampleClassroom(const std::string& strId = kClassroomId) {
    auto spClassroom = std::make_shared<CRepositoryClassroomLocal>();
    spClassroom->SetId(strId);
    spClassroom->SetName(u"Math");
    spClassroom->AddUser(MakeSampleStudent());
    return spClassroom;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& strText) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << strText;
}

inline unsigned FileMode(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777u) : 0u;
}

// A fresh temporary folder, removed with everything in it afterwards.
class CTempFolder {
public:
    CTempFolder() : m_path(MakeTempFolder("orlune-classrooms-")) {}
    ~CTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace orlune::test
