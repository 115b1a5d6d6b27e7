#pragma once

#include <string>

namespace orlune {

// The whole content of the file at path; throws std::system_error when it
// cannot be opened or read (a folder included).
std::string ReadFileText(const std::string& path);

// Replaces the file at path with text so that readers see either the old
// file or the whole new one: the text goes to a new file in the same folder,
// is flushed to disk and renamed over path. On failure the old file is left
// as it was, the new one is removed, and std::system_error is thrown.
void ReplaceFileContents(const std::string& path, const std::string& text);

}  // namespace orlune
