#pragma once

namespace orlune {

// Loads the font library's configuration and the list of fonts now, once,
// at a program's start-up. The font library keeps them for the life of the
// process and frees them only at the toolkit's orderly end; when the X
// display goes away the toolkit ends the process at once, and a sanitizer
// build would report what the library still held as a leak of ours.
void LoadFontDatabase();

}  // namespace orlune
