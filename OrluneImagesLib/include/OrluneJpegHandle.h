#pragma once

#include <memory>

#include <turbojpeg.h>

namespace orlune {

struct JpegHandleDeleter {
    void operator()(void* handle) const noexcept;
};

// An owned TurboJPEG handle, destroyed with the owner. A handle serves one
// thread at a time. Empty when the library could not make one.
using JpegHandle = std::unique_ptr<void, JpegHandleDeleter>;

JpegHandle MakeJpegCompressor();
JpegHandle MakeJpegDecompressor();

}  // namespace orlune
