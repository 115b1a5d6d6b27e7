#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace orlune {

// Scales 32-bit frames (blue, green, red, alpha in memory) bilinearly into a
// Format_RGB32 picture: each target pixel interpolates between the four
// source pixels nearest its centre. Separable and in fixed point: each target
// row is first weighed down from its two source rows, then across. The taps
// are kept from call to call, so a run of frames of one size computes them once.
class CDemoFrameScaler {
public:
    // With bWideVectors false the 256-bit passes are left unused even where
    // the processor has them (so the 128-bit ones can be compared).
    explicit CDemoFrameScaler(bool bWideVectors = true);

    // Writes a size x picture of source into target (reallocated only when
    // its size or format differs). False for an empty source or size, or a
    // source that is not 32 bits a pixel.
    bool Scale(const QImage& source, const QSize& size, QImage& target);

private:
    struct Tap {
        std::uint32_t first = 0;   // the first of the two source coordinates
        std::uint32_t weight = 0;  // the second one's weight, the first's is the unit less it
    };

    static void MakeTaps(std::uint32_t sourceSize, std::uint32_t targetSize, std::uint32_t unit,
                         std::vector<Tap>& taps);
    void WeighRows(const std::uint8_t* row0, const std::uint8_t* row1, std::uint32_t weight, std::size_t length);
    void WeighColumns(std::uint32_t width, std::uint8_t* out) const;

    bool m_bWideVectors = false;
    QSize m_sizeSource;
    QSize m_sizeTarget;
    std::vector<Tap> m_across;
    std::vector<Tap> m_down;
    // One target row weighed down from its source rows, with kRowBits below
    // the unit, and one pixel more than the source row (its last repeated) so
    // that the pass across always reads two neighbours.
    std::vector<std::uint16_t> m_column;
    // Per target column: the two weights across as 16-bit halves, and where
    // its first neighbour's channels start in m_column.
    std::vector<std::uint32_t> m_acrossWeights;
    std::vector<std::uint32_t> m_acrossOffsets;
};

}  // namespace orlune
