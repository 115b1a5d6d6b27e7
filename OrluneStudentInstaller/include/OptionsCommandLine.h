#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "COptionsStore.h"

// The page without a screen: "--startup-type 0|1|2" and
// "--allow-open-enrollment yes|no", each optional, change the machine's
// current values and the result is saved exactly as the page saves it.
// Returns the exit status: 0 saved, 1 not saved, 2 bad arguments (with a
// usage line on err).
int RunOptionsCommandLine(const std::vector<std::string>& vecArgs, const COptionsStore& store, std::ostream& err);
