#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneImage.h"
#include "OrluneDemoData.h"

namespace orlune::test {

// The colours of a four-quadrant frame: top-left, top-right, bottom-left,
// bottom-right. None is black or white (the bars and the arrow).
inline const std::vector<QColor>& QuadrantColours() {
    static const std::vector<QColor> s_colours{QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                               QColor(200, 200, 30)};
    return s_colours;
}

// A raw 32-bit frame whose four quarters have the quadrant colours.
std::shared_ptr<IOrluneImage> MakeQuadrantFrame(std::uint16_t width, std::uint16_t height);
// A raw 32-bit frame of one colour.
std::shared_ptr<IOrluneImage> MakeSolidFrame(std::uint16_t width, std::uint16_t height, const QColor& colour);

class CDemoDataStub : public IDemoData {
public:
    explicit CDemoDataStub(std::uint32_t option) : m_eOption(static_cast<eDisplayOption>(option)) {}
    eDisplayOption GetDisplayOption() const override { return m_eOption; }

private:
    eDisplayOption m_eOption;
};

inline std::shared_ptr<IDemoData> DemoData(std::uint32_t option) {
    return std::make_shared<CDemoDataStub>(option);
}

// The system log lines written while it lives (from any thread).
class CSystemLogLines {
public:
    CSystemLogLines();
    ~CSystemLogLines();
    CSystemLogLines(const CSystemLogLines&) = delete;
    CSystemLogLines& operator=(const CSystemLogLines&) = delete;

    std::vector<std::string> Lines() const;
    // Only the lines that start with prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
    std::size_t Count(const std::string& line) const;
    void Clear();

private:
    struct Shared {
        mutable std::mutex lock;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Shared> m_pShared;
};

// True when every channel differs by at most tolerance.
bool SameColour(QRgb pixel, const QColor& expected, int tolerance = 2);

}  // namespace orlune::test
