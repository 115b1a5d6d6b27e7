#pragma once

#include <QVariantMap>

#include <memory>

class IOrluneEntityUser;

// The student information dictionary the teacher's windows show.
namespace orlune_utils {

// Keys: "StudentID", "StudentName", "StudentMachineId" (strings),
// "StudentMCSId" (unsigned 16-bit), "StudentIP" (unsigned 32-bit, network
// order), "StudentMAC" (signed 64-bit), "StudentOSVersion" (string),
// "StudentIsConnected", "StudentIsAddedByTeacher" (booleans). Without a
// machine side the machine values are "" and 0. An empty pointer gives an
// empty dictionary.
QVariantMap studentInfoFromEntityUser(const std::shared_ptr<IOrluneEntityUser>& pUser);
QVariantMap cloneStudentInfo(const QVariantMap& mapInfo);

}  // namespace orlune_utils
