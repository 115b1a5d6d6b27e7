#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "COptionsStore.h"

// The page without a screen: "--startup-type 0|1|2" and
// "--allow-open-enrollment yes|no", each optional, change the machine's
// current values and the result is saved exactly as the page saves it, in
// the home folder of the user running it; out then says where it went, that
// the machine file is unchanged and how the computer's settings are changed.
// "--print" alone writes nothing: it prints the machine file's values, one
// "StartupType=0|1|2" and one "AllowOpenEnrollment=true|false" line, each
// only when the file holds a valid value for it (the package's configuration
// step reads the file this way).
// "--keep-unreadable" alone, run by the package's configuration step just
// before it replaces the machine file: when that file cannot be read, or its
// startup type or open enrolment holds a value of no use, it is kept beside
// itself (COrluneUnreadableMachineFile), and err says so. When the machine
// file is a symbolic link, or anything but a regular file, it must be left
// as it is (COrluneMachineFile::MayReplace): err says so and the status is
// kLeftAsItIs.
// Returns the exit status: 0 saved (printed, kept or nothing to keep), 1 not
// saved (or not kept), 2 bad arguments (with a usage line on err), 3 not to
// be replaced.
constexpr int kLeftAsItIs = 3;
int RunOptionsCommandLine(const std::vector<std::string>& vecArgs, const COptionsStore& store, std::ostream& out,
                          std::ostream& err);

// What the page says when it has no display to open on: that it needs one,
// the command-line form and how the computer's settings are changed.
void WriteNoDisplayNotice(std::ostream& err);
