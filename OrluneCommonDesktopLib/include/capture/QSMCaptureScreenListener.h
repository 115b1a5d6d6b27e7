#pragma once

#include <memory>

class IOrluneImage;

namespace orlune {

// What a receiver of captured screen pictures offers. Nothing in the
// student application makes one yet: the capture engine reports tiles
// without pictures.
class QSMCaptureScreenListener {
public:
    virtual ~QSMCaptureScreenListener() = default;

    virtual void imageCaptured(const std::shared_ptr<IOrluneImage>& image) = 0;
    virtual void clearView() = 0;
};

}  // namespace orlune
