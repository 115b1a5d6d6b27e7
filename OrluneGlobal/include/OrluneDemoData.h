#pragma once

#include <cstdint>

// What a demo receiver is told about the demo it shows. Both cores hand it
// to their applications as a shared object.
class IDemoData {
public:
    // How the receiving side shows a demo. It travels as a DWORD, so it has
    // the DWORD's width: values outside the named ones are carried unchanged.
    enum eDisplayOption : std::uint32_t {
        eFullScreen = 0,
        eWindow = 1,
        eMiniaturizedWindow = 2,
    };

    virtual ~IDemoData() = default;
    virtual eDisplayOption GetDisplayOption() const = 0;
};
