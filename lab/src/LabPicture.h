#pragma once

#include <cstdint>
#include <memory>
#include <string>

class COrluneMemoryBuffer;
class IOrluneImage;

// What the lab prints about pictures: "<width>x<height>" of a JPEG stream
// ("0x0" when it is not one), and a hash of a raw picture's colours (its
// fourth bytes left out, since senders and receivers fill them differently).
std::string LabJpegSize(const std::shared_ptr<COrluneMemoryBuffer>& jpeg);
std::string LabImageHash(const IOrluneImage& image);
std::uint64_t LabColourHash(const std::uint8_t* pixels, std::size_t pixelCount);
// "frame size=<width>x<height>" of a received demo frame, with
// " hash=<hash>" when withHash is set.
std::string LabFrameLine(const IOrluneImage& image, bool withHash);
// "expect size=<width>x<height> hash=<hash>" of this computer's screen cut
// into tiles and JPEG-encoded as a demo sender does, then decoded and
// joined as a receiver does: what a receiver of its stream shows. "" when
// the screen cannot be grabbed.
std::string LabExpectedDemoFrame();
