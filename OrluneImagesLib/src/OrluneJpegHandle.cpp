#include "OrluneJpegHandle.h"

namespace orlune {

void JpegHandleDeleter::operator()(void* handle) const noexcept {
    if (handle != nullptr) {
        tjDestroy(handle);
    }
}

JpegHandle MakeJpegCompressor() {
    return JpegHandle(tjInitCompress());
}

JpegHandle MakeJpegDecompressor() {
    return JpegHandle(tjInitDecompress());
}

}  // namespace orlune
