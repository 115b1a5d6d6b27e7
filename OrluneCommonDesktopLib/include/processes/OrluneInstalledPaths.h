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

namespace orlune {

// The version of the student helper this build carries; the helper answers
// "getHelperVersion" with it, and the student application compares.
constexpr const char* kStudentHelperVersion = "1.0";
// The unit that makes the helper reachable (its socket).
constexpr const char* kStudentHelperSocketUnit = "orlune-studenthelper.socket";

}  // namespace orlune

namespace orlune {

// A file that the package's removal puts in the local messaging folder (the
// daemon's, root's, where no user can make a file) while it ends the student
// applications: a copy that ignores SIGTERM (startup type 0) then leaves its
// classroom and quits.
constexpr const char* kStudentRemovalMark = "package-removal";

}  // namespace orlune
