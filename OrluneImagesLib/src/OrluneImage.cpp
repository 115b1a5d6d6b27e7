#include "OrluneImage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "OrluneGuard.h"
#include "OrluneJpegHandle.h"
#include "OrluneMemoryBuffer.h"
#include "DisplayCommon.h"

namespace {

// Writing into the image itself is a programming error; it stops the process
// in every build, naming the operation and the broken condition.
void RequireOther(bool isOther, const char* operation, const char* condition) {
    if (!isOther) {
        std::fprintf(stderr, "OrluneImage::%s: assertion failed: %s\n", operation, condition);
        std::abort();
    }
}

std::uint64_t RawSize(const IOrluneImage& image) {
    return std::uint64_t{image.GetWidth()} * image.GetHeight() * (image.GetPixelDepth() / 8u);
}

bool BufferHolds(const std::shared_ptr<COrluneMemoryBuffer>& buffer, std::uint64_t n) {
    return buffer && buffer->GetCapacity() >= n && (n == 0 || buffer->GetData() != nullptr);
}

bool HoldsRawPixels(const IOrluneImage& image) {
    return BufferHolds(image.GetPixelData(), RawSize(image));
}

// Gives a target its new description and a buffer for n bytes with nothing
// used; a target that cannot have one is reset.
bool ReadyTarget(IOrluneImage& target, orlune::ImageDataType type, std::uint16_t width, std::uint16_t height,
                 std::uint8_t depth, std::uint64_t n, bool zero) {
    if (n > static_cast<std::uint64_t>(INT_MAX)) {
        target.Reset();
        return false;
    }
    target.SetType(type);
    target.SetWidth(width);
    target.SetHeight(height);
    target.SetPixelDepth(depth);
    target.PrepareDataBuffer(static_cast<int>(n), zero);
    if (n == 0 || !BufferHolds(target.GetPixelData(), n)) {
        target.Reset();
        return false;
    }
    return true;
}

// Rows of bytesPerRow from src to dst with their own strides.
void CopyRows(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
              std::size_t bytesPerRow, std::size_t rows) {
    if (bytesPerRow == 0) {
        return;
    }
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(dst + row * dstStride, src + row * srcStride, bytesPerRow);
    }
}

}  // namespace

std::shared_ptr<IOrluneImage> IOrluneImage::CreateImageObj(orlune::ImageDataType type) {
    return std::make_shared<OrluneImage>(type);
}

OrluneImage::OrluneImage(orlune::ImageDataType type)
    : m_eType(type), m_spPixelData(std::make_shared<COrluneMemoryBuffer>()) {}

OrluneImage::OrluneImage(std::uint16_t width, std::uint16_t height, std::uint8_t depth, orlune::ImageDataType type,
                         bool zero)
    : m_eType(type),
      m_nWidth(width),
      m_nHeight(height),
      m_nPixelDepth(depth),
      m_spPixelData(std::make_shared<COrluneMemoryBuffer>()) {
    // A size beyond what a buffer can hold gets no buffer at all rather than
    // a part of one; the image then reports empty.
    if (type == orlune::eImageRaw && RawSize(*this) <= static_cast<std::uint64_t>(INT_MAX)) {
        PrepareDataBuffer(static_cast<int>(RawSize(*this)), zero);
    }
}

OrluneImage::OrluneImage(const IOrluneImage& iImage)
    : m_eType(iImage.GetType()),
      m_nWidth(iImage.GetWidth()),
      m_nHeight(iImage.GetHeight()),
      m_nPixelDepth(iImage.GetPixelDepth()),
      m_spPixelData(iImage.GetPixelData()) {
    RequireOther(&iImage != this, "OrluneImage", "&iImage != this");
    if (!m_spPixelData) {
        m_spPixelData = std::make_shared<COrluneMemoryBuffer>();
    }
}

OrluneImage::OrluneImage(const OrluneImage& image) : OrluneImage(static_cast<const IOrluneImage&>(image)) {}

OrluneImage::OrluneImage(IOrluneImage&& iImage) : m_eType(orlune::eImageRaw) {
    RequireOther(&iImage != this, "OrluneImage", "&iImage != this");
    TakeFrom(iImage);
}

OrluneImage::OrluneImage(OrluneImage&& image) : m_eType(orlune::eImageRaw) {
    RequireOther(&image != this, "OrluneImage", "&image != this");
    TakeFrom(image);
}

OrluneImage& OrluneImage::operator=(OrluneImage&& image) {
    RequireOther(&image != this, "operator=", "&image != this");
    TakeFrom(image);
    return *this;
}

void OrluneImage::TakeFrom(IOrluneImage& source) {
    m_eType = source.GetType();
    m_nWidth = source.GetWidth();
    m_nHeight = source.GetHeight();
    m_nPixelDepth = source.GetPixelDepth();
    m_spPixelData = source.GetPixelData();
    if (!m_spPixelData) {
        m_spPixelData = std::make_shared<COrluneMemoryBuffer>();
    }
    source.Reset();
}

orlune::ImageDataType OrluneImage::GetType() const {
    return m_eType;
}

std::uint16_t OrluneImage::GetWidth() const {
    return m_nWidth;
}

void OrluneImage::SetWidth(std::uint16_t width) {
    m_nWidth = width;
}

std::uint16_t OrluneImage::GetHeight() const {
    return m_nHeight;
}

void OrluneImage::SetHeight(std::uint16_t height) {
    m_nHeight = height;
}

std::uint8_t OrluneImage::GetPixelDepth() const {
    return m_nPixelDepth;
}

void OrluneImage::SetPixelDepth(std::uint8_t depth) {
    m_nPixelDepth = depth;
}

void OrluneImage::SetType(orlune::ImageDataType type) {
    m_eType = type;
}

std::shared_ptr<COrluneMemoryBuffer> OrluneImage::GetPixelData() const {
    return m_spPixelData;
}

bool OrluneImage::SetPixelData(const void* data, std::uint32_t n) {
    // Nothing is reserved for a null source, which the append refuses anyway.
    if (!PrepareBuffer(data != nullptr ? n : 0, false) && data != nullptr) {
        return false;
    }
    return m_spPixelData->WriteBytes(data, n);
}

bool OrluneImage::SetPixelData(const std::shared_ptr<COrluneMemoryBuffer>& buffer) {
    if (!buffer) {
        return false;
    }
    m_spPixelData = buffer;
    return true;
}

void OrluneImage::PrepareDataBuffer(int n, bool zero) {
    PrepareBuffer(static_cast<std::uint64_t>(std::max(n, 0)), zero);
}

bool OrluneImage::PrepareBuffer(std::uint64_t n, bool zero) {
    if (!m_spPixelData) {
        m_spPixelData = std::make_shared<COrluneMemoryBuffer>();
    }
    m_spPixelData->SetLength(0);
    const std::uint32_t capacity = m_spPixelData->GetCapacity();
    const bool grown =
        n <= capacity || (n <= UINT32_MAX && m_spPixelData->GrowBuffer(static_cast<std::uint32_t>(n - capacity)));
    if (zero && m_spPixelData->GetData() != nullptr) {
        std::memset(m_spPixelData->GetData(), 0, m_spPixelData->GetCapacity());
    }
    return grown;
}

bool OrluneImage::IsEmpty() const {
    return !m_spPixelData || m_spPixelData->GetLength() == 0 || m_nWidth == 0 || m_nHeight == 0 || m_nPixelDepth == 0;
}

bool OrluneImage::HoldsPixels() const {
    return HoldsRawPixels(*this);
}

void OrluneImage::Swap(OrluneImage& other) noexcept {
    std::swap(m_eType, other.m_eType);
    std::swap(m_nWidth, other.m_nWidth);
    std::swap(m_nHeight, other.m_nHeight);
    std::swap(m_nPixelDepth, other.m_nPixelDepth);
    m_spPixelData.swap(other.m_spPixelData);
}

bool OrluneImage::IsSimilar(const IOrluneImage& other) const {
    // Only raw pixels compare meaningfully; two encodings of one picture need
    // not share a byte.
    if (m_eType != orlune::eImageRaw || other.GetType() != orlune::eImageRaw || m_nWidth != other.GetWidth() ||
        m_nHeight != other.GetHeight() || m_nPixelDepth != other.GetPixelDepth()) {
        return false;
    }
    if (!HoldsPixels() || !HoldsRawPixels(other)) {
        return false;
    }
    const std::uint64_t n = RawSize(*this);
    return n == 0 || std::memcmp(m_spPixelData->GetData(), other.GetPixelData()->GetData(), n) == 0;
}

void OrluneImage::Reset() {
    m_eType = orlune::eImageRaw;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nPixelDepth = 32;
    m_spPixelData = std::make_shared<COrluneMemoryBuffer>();
}

bool OrluneImage::Duplicate(IOrluneImage& imgCopyTo) const {
    RequireOther(&imgCopyTo != this, "Duplicate", "&imgCopyTo != this");
    if (IsEmpty()) {
        return false;
    }
    // A target sharing our buffer would be emptied before the copy reads it.
    if (imgCopyTo.GetPixelData() == m_spPixelData) {
        imgCopyTo.Reset();
    }
    const std::uint32_t used = m_spPixelData->GetLength();
    if (!ReadyTarget(imgCopyTo, m_eType, m_nWidth, m_nHeight, m_nPixelDepth, used, false)) {
        return false;
    }
    return imgCopyTo.GetPixelData()->WriteBytes(m_spPixelData->GetData(), used);
}

bool OrluneImage::MoveTo(IOrluneImage& imgMoveTo) {
    RequireOther(&imgMoveTo != this, "MoveTo", "&imgMoveTo != this");
    if (IsEmpty()) {
        return false;
    }
    imgMoveTo.SetType(m_eType);
    imgMoveTo.SetWidth(m_nWidth);
    imgMoveTo.SetHeight(m_nHeight);
    imgMoveTo.SetPixelDepth(m_nPixelDepth);
    imgMoveTo.SetPixelData(m_spPixelData);
    Reset();
    return true;
}

bool OrluneImage::GetCroppedImage(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                                  IOrluneImage& imgCropped) const {
    RequireOther(&imgCropped != this, "GetCroppedImage", "&imgCropped != this");
    if (x == 0 && y == 0 && width == m_nWidth && height == m_nHeight) {
        return Duplicate(imgCropped);
    }
    if (IsEmpty() || m_eType != orlune::eImageRaw || !HoldsPixels()) {
        return false;
    }
    const std::size_t bpp = BytesPerPixel();
    const std::size_t targetStride = std::size_t{width} * bpp;
    if (!ReadyTarget(imgCropped, orlune::eImageRaw, width, height, m_nPixelDepth, std::uint64_t{targetStride} * height,
                     true)) {
        return false;
    }
    const std::uint32_t bottom = std::min<std::uint32_t>(m_nHeight, std::uint32_t{y} + height);
    const std::uint32_t right = std::min<std::uint32_t>(m_nWidth, std::uint32_t{x} + width);
    const std::size_t sourceStride = std::size_t{m_nWidth} * bpp;
    COrluneMemoryBuffer& target = *imgCropped.GetPixelData();
    if (y < bottom && x < right) {
        CopyRows(m_spPixelData->GetData() + y * sourceStride + x * bpp, sourceStride, target.GetData(), targetStride,
                 (right - x) * bpp, bottom - y);
    }
    // Rows below the source are not counted, so a crop wholly below it
    // reports empty.
    target.SetLength(static_cast<std::uint32_t>(targetStride * (bottom > y ? bottom - y : 0)));
    return true;
}

bool OrluneImage::GetCombinedImage(const IOrluneImage& other, std::uint16_t x, std::uint16_t y,
                                   IOrluneImage& imgCombined) const {
    RequireOther(&imgCombined != this, "GetCombinedImage", "&imgCombined != this");
    if (m_eType != orlune::eImageRaw || other.IsEmpty() || other.GetType() != orlune::eImageRaw ||
        other.GetPixelDepth() != m_nPixelDepth || !HoldsPixels() || !HoldsRawPixels(other)) {
        return false;
    }
    const std::uint32_t width = std::max<std::uint32_t>(m_nWidth, std::uint32_t{other.GetWidth()} + x);
    const std::uint32_t height = std::max<std::uint32_t>(m_nHeight, std::uint32_t{other.GetHeight()} + y);
    if (width > UINT16_MAX || height > UINT16_MAX || &other == &imgCombined) {
        return false;
    }
    const std::size_t bpp = BytesPerPixel();
    const std::size_t stride = width * bpp;
    // Keep our pixels alive even when the target shares our buffer.
    const std::shared_ptr<COrluneMemoryBuffer> source = m_spPixelData;
    if (imgCombined.GetPixelData() == source || imgCombined.GetPixelData() == other.GetPixelData()) {
        imgCombined.Reset();
    }
    if (!ReadyTarget(imgCombined, orlune::eImageRaw, static_cast<std::uint16_t>(width),
                     static_cast<std::uint16_t>(height), m_nPixelDepth, std::uint64_t{stride} * height, true)) {
        return false;
    }
    COrluneMemoryBuffer& target = *imgCombined.GetPixelData();
    CopyRows(source->GetData(), m_nWidth * bpp, target.GetData(), stride, m_nWidth * bpp, m_nHeight);
    CopyRows(other.GetPixelData()->GetData(), other.GetWidth() * bpp, target.GetData() + y * stride + x * bpp, stride,
             other.GetWidth() * bpp, other.GetHeight());
    target.SetLength(static_cast<std::uint32_t>(stride * height));
    return true;
}

bool OrluneImage::CollateOn(IOrluneImage& img, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                            std::uint16_t height) {
    RequireOther(&img != this, "CollateOn", "&img != this");
    if (m_eType != orlune::eImageRaw || img.IsEmpty() || img.GetType() != orlune::eImageRaw ||
        img.GetPixelDepth() != m_nPixelDepth || x > m_nWidth || y > m_nHeight || !HoldsPixels() ||
        !HoldsRawPixels(img)) {
        return false;
    }
    std::uint32_t pieceWidth = (width != 0 && width < img.GetWidth()) ? width : img.GetWidth();
    pieceWidth = std::min<std::uint32_t>(pieceWidth, m_nWidth - x);
    const std::uint32_t pieceHeight = (height != 0 && height < img.GetHeight()) ? height : img.GetHeight();
    const std::uint32_t bottom = std::min<std::uint32_t>(m_nHeight, std::uint32_t{y} + pieceHeight);
    const std::size_t bpp = BytesPerPixel();
    const std::size_t stride = std::size_t{m_nWidth} * bpp;
    CopyRows(img.GetPixelData()->GetData(), img.GetWidth() * bpp, m_spPixelData->GetData() + y * stride + x * bpp,
             stride, pieceWidth * bpp, bottom - y);
    return true;
}

bool OrluneImage::GetScaledImage(float factor, orlune::ResampleQuality quality, IOrluneImage& imgScaled) const {
    RequireOther(&imgScaled != this, "GetScaledImage", "&imgScaled != this");
    const auto scale = [factor](std::uint16_t side) {
        const float scaled = static_cast<float>(side) * factor;
        // NaN and negative factors give 0, which the resampler refuses.
        return scaled >= 0.0f ? static_cast<std::uint16_t>(std::min(scaled, 65535.0f)) : std::uint16_t{0};
    };
    return GetScaledImage(scale(m_nWidth), scale(m_nHeight), false, quality, imgScaled);
}

bool OrluneImage::GetScaledImage(std::uint16_t width, std::uint16_t height, bool keepAspect,
                                 orlune::ResampleQuality quality, IOrluneImage& imgScaled) const {
    RequireOther(&imgScaled != this, "GetScaledImage", "&imgScaled != this");
    return Platform::Display::ResampleImage(*this, width, height, keepAspect, quality, imgScaled);
}

bool OrluneImage::SaveToFile(const std::string& path) const {
    if (!m_spPixelData || m_spPixelData->GetLength() == 0) {
        return false;
    }
    return ORLUNE_GUARDED(false, [&] {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(m_spPixelData->GetData()), m_spPixelData->GetLength());
        file.close();
        return !file.fail();
    });
}

bool OrluneImage::GetAsJpeg(std::uint8_t quality, IOrluneImage& imgJpeg) const {
    RequireOther(&imgJpeg != this, "GetAsJpeg", "&imgJpeg != this");
    const orlune::JpegHandle compressor = orlune::MakeJpegCompressor();
    return GetAsJpeg(compressor.get(), std::min<std::uint8_t>(quality, 100), imgJpeg);
}

bool OrluneImage::GetAsJpeg(tjhandle compressor, std::uint8_t quality, IOrluneImage& imgJpeg) const {
    RequireOther(&imgJpeg != this, "GetAsJpeg", "&imgJpeg != this");
    if (m_eType == orlune::eImageJpeg) {
        return true;
    }
    // The encoder reads four bytes per pixel.
    if (compressor == nullptr || IsEmpty() || m_nPixelDepth != 32 || !HoldsPixels()) {
        return false;
    }
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int failed = tjCompress2(compressor, m_spPixelData->GetData(), m_nWidth, 0, m_nHeight, TJPF_BGRA, &jpeg,
                                   &jpegSize, TJSAMP_444, quality, TJFLAG_FASTDCT);
    if (failed != 0 || jpeg == nullptr || jpegSize == 0 || jpegSize > UINT32_MAX) {
        tjFree(jpeg);
        return false;
    }
    OrluneImage encoded(orlune::eImageJpeg);
    const bool copied = encoded.SetPixelData(jpeg, static_cast<std::uint32_t>(jpegSize));
    tjFree(jpeg);
    if (!copied) {
        return false;
    }
    encoded.SetWidth(m_nWidth);
    encoded.SetHeight(m_nHeight);
    encoded.SetPixelDepth(m_nPixelDepth);
    // Only a finished encoding reaches the target.
    imgJpeg.SetType(orlune::eImageJpeg);
    imgJpeg.SetWidth(m_nWidth);
    imgJpeg.SetHeight(m_nHeight);
    imgJpeg.SetPixelDepth(m_nPixelDepth);
    return imgJpeg.SetPixelData(encoded.GetPixelData());
}

bool OrluneImage::GetRawFromJpeg(tjhandle decompressor, IOrluneImage& imgRaw) const {
    RequireOther(&imgRaw != this, "GetRawFromJpeg", "&imgRaw != this");
    if (decompressor == nullptr || m_eType != orlune::eImageJpeg || m_nPixelDepth != 32 || !m_spPixelData ||
        m_spPixelData->GetLength() == 0) {
        return false;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    if (tjDecompressHeader2(decompressor, m_spPixelData->GetData(), m_spPixelData->GetLength(), &width, &height,
                            &subsampling) != 0) {
        return false;
    }
    // The stream must hold the picture that the image says it does.
    if (width != m_nWidth || height != m_nHeight) {
        return false;
    }
    const std::uint64_t size = std::uint64_t{4} * m_nWidth * m_nHeight;
    if (size == 0 || size > orlune::limits::kDecodedPictureBytes) {
        return false;
    }
    if (imgRaw.GetPixelData() == m_spPixelData) {
        imgRaw.Reset();
    }
    if (!ReadyTarget(imgRaw, orlune::eImageRaw, m_nWidth, m_nHeight, 32, size, false)) {
        return false;
    }
    COrluneMemoryBuffer& target = *imgRaw.GetPixelData();
    if (tjDecompress2(decompressor, m_spPixelData->GetData(), m_spPixelData->GetLength(), target.GetData(), width, 0,
                      height, TJPF_BGRA, TJFLAG_ACCURATEDCT) != 0) {
        return false;
    }
    target.SetLength(static_cast<std::uint32_t>(size));
    return true;
}

std::uint32_t OrluneImage::GetCbRawSizeFor(std::uint16_t width, std::uint16_t height, std::uint8_t depth) {
    const std::uint64_t size = std::uint64_t{width} * height * (depth / 8u);
    return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

float OrluneImage::ScaleSizeByAspect(std::uint16_t sourceWidth, std::uint16_t sourceHeight, std::uint16_t& width,
                                     std::uint16_t& height) {
    if (width == 0 || height == 0) {
        width = sourceWidth;
        height = sourceHeight;
        return 1.0f;
    }
    const float factor = std::max(static_cast<float>(sourceHeight) / static_cast<float>(height),
                                  static_cast<float>(sourceWidth) / static_cast<float>(width));
    if (factor <= 0.0f) {
        // A 0 x 0 source fits anywhere; nothing to scale.
        width = sourceWidth;
        height = sourceHeight;
        return 1.0f;
    }
    width = static_cast<std::uint16_t>(static_cast<float>(sourceWidth) / factor);
    height = static_cast<std::uint16_t>(static_cast<float>(sourceHeight) / factor);
    return factor;
}

OrluneImage OrluneImage::CreateRawImage(std::uint16_t width, std::uint16_t height, std::uint8_t depth, bool zero) {
    OrluneImage image(orlune::eImageRaw);
    const std::uint64_t size = std::uint64_t{width} * height * (depth / 8u);
    if (size == 0 || !ReadyTarget(image, orlune::eImageRaw, width, height, depth, size, zero)) {
        image.Reset();
        return image;
    }
    image.GetPixelData()->SetLength(static_cast<std::uint32_t>(size));
    return image;
}
