#include "FontDatabaseLoad.h"

#include <QFontDatabase>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace orlune {

void LoadFontDatabase() {
#if defined(__SANITIZE_ADDRESS__)
    // The library's own allocations, made while it reads its configuration.
    const __lsan::ScopedDisabler fontLibraryKeepsThese;
#endif
    (void)QFontDatabase::families();
}

}  // namespace orlune
