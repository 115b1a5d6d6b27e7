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
// A machine file that cannot be read, and a value of no use of a key no
// option gives, are named on err with what is saved in their place.
// "--print" alone writes nothing: it prints the machine file's values, one
// "StartupType=0|1|2" and one "AllowOpenEnrollment=true|false" line, each
// only when the file holds a valid value for it (the package's configuration
// step reads the file this way); err says why a value was left out. A machine
// file that is there but cannot be read is named on err with the reason,
// nothing is printed and the status is kUnreadableMachineFile, so that a
// caller tells it from a file that holds neither key.
// "--keep-unreadable" alone, run by the package's configuration step just
// before it replaces the machine file: when that file cannot be read, or its
// startup type or open enrolment holds a value of no use, it is kept beside
// itself (COrluneUnreadableMachineFile), and err says so. When the machine
// file is a symbolic link, or anything but a regular file, it must be left
// as it is (COrluneMachineFile::MayReplace): err says so and the status is
// kLeftAsItIs.
// Returns the exit status: 0 saved (printed, kept or nothing to keep), 1 not
// saved (or not kept), 2 bad arguments (with a usage line on err), 3 not to
// be replaced, 4 not printed (the machine file cannot be read).
constexpr int kLeftAsItIs = 3;
constexpr int kUnreadableMachineFile = 4;
int RunOptionsCommandLine(const std::vector<std::string>& vecArgs, const COptionsStore& store, std::ostream& out,
                          std::ostream& err);

// What the page says when it has no display to open on: that it needs one,
// the command-line form and how the computer's settings are changed.
void WriteNoDisplayNotice(std::ostream& err);
