#include "TransportTestSupport.h"

#include <turbojpeg.h>

#include "OrluneJpegHandle.h"
#include "OrluneMessageFactory.h"
#include "OrluneTestTcpPeer.h"

std::pair<int, int> DecodedJpegSize(const std::shared_ptr<COrluneMemoryBuffer>& jpeg) {
    if (!jpeg || jpeg->GetLength() == 0) {
        return {0, 0};
    }
    auto decompressor = orlune::MakeJpegDecompressor();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decompressor.get(), jpeg->GetData(), jpeg->GetLength(), &width, &height, &subsampling,
                            &colorspace) != 0) {
        return {0, 0};
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    if (tjDecompress2(decompressor.get(), jpeg->GetData(), jpeg->GetLength(), pixels.data(), width, 0, height,
                      TJPF_BGRA, 0) != 0) {
        return {0, 0};
    }
    return {width, height};
}

std::shared_ptr<COrluneMessageBase> ReadMessage(COrluneTestTcpPeer& peer, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    if (!peer.Read(COrluneMessageBase::GetSize(), bytes, timeout)) {
        return nullptr;
    }
    const std::uint32_t size = COrluneMessageFactory::GetMessageSize(bytes, static_cast<std::uint32_t>(bytes.size()));
    if (size < COrluneMessageBase::GetSize() ||
        (size > bytes.size() && !peer.Read(size - bytes.size(), bytes, timeout))) {
        return nullptr;
    }
    return COrluneMessageFactory::CreateMessage(bytes, size);
}
