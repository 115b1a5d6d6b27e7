// Local-IPC framing: arbitrary bytes read as a peer's stream, cut at a point
// the input chooses, every complete frame decoded and encoded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ipc/OrluneIPCFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t nCut = data[0] % size;
    const char* pBytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t nBytes = size - 1;
    orlune::ipc::CFrameReader reader;
    orlune::ipc::CFrame frame;
    std::string strError;
    reader.Append(pBytes, nCut < nBytes ? nCut : nBytes);
    while (reader.Next(frame, strError) == orlune::ipc::CFrameReader::EResult::Frame) {
        (void)orlune::ipc::EncodeFrame(frame.nSerial, frame.message);
    }
    if (nCut < nBytes) {
        reader.Append(pBytes + nCut, nBytes - nCut);
    }
    while (reader.Next(frame, strError) == orlune::ipc::CFrameReader::EResult::Frame) {
        const std::string strAgain = orlune::ipc::EncodeFrame(frame.nSerial, frame.message);
        if (strAgain.empty()) {
            __builtin_trap();  // whatever decodes must encode again
        }
    }
    return 0;
}
