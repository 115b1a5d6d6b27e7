#pragma once

#include <QString>

// The page's texts by key ("PaneTitle", "ID_startup_type", ...); an unknown
// key gives "".
QString OptionsText(const char* szKey);
