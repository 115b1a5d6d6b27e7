#pragma once

// Where the package installs the student side's programs. The daemon and the
// helper serve only the student application installed here.
namespace orlune {

constexpr const char* kStudentApplicationPath = "/usr/bin/orlune-student";
constexpr const char* kStudentHelperPath = "/usr/libexec/orlune/orlune-studenthelper";
constexpr const char* kStudentDaemonPath = "/usr/libexec/orlune/orlune-studentd";

constexpr const char* kStudentHelperService = "com.zelto.studenthelper";
constexpr const char* kStudentDaemonService = "com.zelto.studentdaemon";

}  // namespace orlune
