#pragma once

#include <functional>
#include <string>

namespace orlune {

// The one way to the system log (syslog(3)): the text is written unchanged,
// as data, never as a format. A test may install a sink that receives the
// lines instead; an empty sink restores syslog.
void WriteSystemLog(const std::string& text);
void SetSystemLogSinkForTesting(std::function<void(const std::string&)> sink);

}  // namespace orlune
