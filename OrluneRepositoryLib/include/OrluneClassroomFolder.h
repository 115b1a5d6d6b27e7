#pragma once

#include <string>

namespace orlune {

// The folder of the teacher's classroom files, with a trailing "/":
// $XDG_DATA_HOME/Zelto/Orlune/Settings/Classrooms/, where an unset, empty
// or relative XDG_DATA_HOME stands for ~/.local/share. The home folder is
// $HOME, or the user's entry in the password database when HOME is unset
// or empty. Empty when no home folder can be found. The application passes
// it to the persisted repository's InitializeStorage.
std::string GetClassroomFolder();

}  // namespace orlune
