#pragma once

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Baselines that the benchmarks measure beside the product, written here and
// calling only the C library and TurboJPEG, so that a figure never judges
// the product's code against itself: a plain tile encoder, a plain box
// average, and a team of plain threads released together by a barrier.
namespace orlune::bench {

struct TurboJpegFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using PlainJpeg = std::unique_ptr<void, TurboJpegFree>;

// Encodes the tiles x tiles cells of a BGRA frame (rows of width * 4 bytes)
// one at a time: each cell is copied into a zeroed square first (as a
// sender cuts them at the frame's edges), then compressed into a buffer kept
// from call to call. Cells are numbered row by row; EncodeEvery encodes the
// cells first, first + step, ... and returns the bytes written (a share of
// the frame for one of step threads).
class CPlainTileEncoder {
public:
    CPlainTileEncoder(std::uint32_t tile, int quality)
        : m_tile(tile),
          m_quality(quality),
          m_jpeg(tjInitCompress()),
          m_square(std::size_t{tile} * tile * 4),
          m_stream(tjBufSize(static_cast<int>(tile), static_cast<int>(tile), TJSAMP_444)) {}

    static std::uint32_t Cells(std::uint32_t width, std::uint32_t height, std::uint32_t tile) {
        return ((width + tile - 1) / tile) * ((height + tile - 1) / tile);
    }

    std::size_t EncodeEvery(const std::uint8_t* frame, std::uint32_t width, std::uint32_t height, std::uint32_t first,
                            std::uint32_t step) {
        std::size_t bytes = 0;
        for (std::uint32_t cell = first; cell < Cells(width, height, m_tile); cell += step) {
            bytes += EncodeCell(frame, width, height, cell);
        }
        return bytes;
    }

    // The same over a list of cells: cells[first], cells[first + step], ...
    std::size_t EncodeListed(const std::uint8_t* frame, std::uint32_t width, std::uint32_t height,
                             const std::vector<std::uint32_t>& cells, std::size_t first, std::size_t step) {
        std::size_t bytes = 0;
        for (std::size_t at = first; at < cells.size(); at += step) {
            bytes += EncodeCell(frame, width, height, cells[at]);
        }
        return bytes;
    }

private:
    std::size_t EncodeCell(const std::uint8_t* frame, std::uint32_t width, std::uint32_t height, std::uint32_t cell) {
        const std::uint32_t columns = (width + m_tile - 1) / m_tile;
        const std::uint32_t x = (cell % columns) * m_tile;
        const std::uint32_t y = (cell / columns) * m_tile;
        const std::uint32_t across = std::min(m_tile, width - x);
        const std::uint32_t down = std::min(m_tile, height - y);
        if (across < m_tile || down < m_tile) {
            std::fill(m_square.begin(), m_square.end(), 0);
        }
        for (std::uint32_t row = 0; row < down; ++row) {
            std::memcpy(m_square.data() + std::size_t{row} * m_tile * 4, frame + (std::size_t{y + row} * width + x) * 4,
                        std::size_t{across} * 4);
        }
        unsigned char* out = m_stream.data();
        unsigned long size = m_stream.size();
        const bool done =
            tjCompress2(m_jpeg.get(), m_square.data(), static_cast<int>(m_tile), 0, static_cast<int>(m_tile), TJPF_BGRA,
                        &out, &size, TJSAMP_444, m_quality, TJFLAG_FASTDCT | TJFLAG_NOREALLOC) == 0;
        return done ? size : 0;
    }

    std::uint32_t m_tile;
    int m_quality;
    PlainJpeg m_jpeg;
    std::vector<std::uint8_t> m_square;
    std::vector<std::uint8_t> m_stream;
};

// A plain box average of a BGRA picture (rows of width * 4 bytes): every
// target pixel is the mean of the whole source pixels whose index maps into
// it (integer bounds, no partial weights at the edges of a box). A target
// row's source rows are summed first, whole rows at a time, then each box's
// columns, so that every long loop runs along a row; sums is room kept by
// the caller from call to call.
inline void PlainBoxAverage(const std::uint8_t* source, std::uint32_t width, std::uint32_t height, std::uint8_t* target,
                            std::uint32_t targetWidth, std::uint32_t targetHeight, std::vector<std::uint32_t>& sums) {
    const std::size_t length = std::size_t{width} * 4;
    sums.resize(length);
    for (std::uint32_t ty = 0; ty < targetHeight; ++ty) {
        const std::uint32_t y0 = ty * height / targetHeight;
        const std::uint32_t y1 = std::max(y0 + 1, (ty + 1) * height / targetHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint8_t* row = source + y * length;
            for (std::size_t i = 0; i < length; ++i) {
                sums[i] += row[i];
            }
        }
        for (std::uint32_t tx = 0; tx < targetWidth; ++tx) {
            const std::uint32_t x0 = tx * width / targetWidth;
            const std::uint32_t x1 = std::max(x0 + 1, (tx + 1) * width / targetWidth);
            std::uint32_t box[4] = {0, 0, 0, 0};
            for (std::uint32_t x = x0; x < x1; ++x) {
                for (int c = 0; c < 4; ++c) {
                    box[c] += sums[x * 4 + c];
                }
            }
            const float scale = 1.0f / static_cast<float>((x1 - x0) * (y1 - y0));
            std::uint8_t* out = target + (std::size_t{ty} * targetWidth + tx) * 4;
            for (int c = 0; c < 4; ++c) {
                out[c] = static_cast<std::uint8_t>(static_cast<float>(box[c]) * scale + 0.5f);
            }
        }
    }
}

// Plain threads that wait on a barrier and run one job together each round:
// the caller runs part 0 and each thread its own index. Round returns the
// round's wall time in seconds, from the caller's release to the last part's
// end.
class CPlainTeam {
public:
    using Job = std::function<void(unsigned index, unsigned count)>;

    explicit CPlainTeam(unsigned count) : m_count(std::max(1u, count)), m_start(m_count), m_end(m_count) {
        for (unsigned index = 1; index < m_count; ++index) {
            m_threads.emplace_back([this, index] {
                for (;;) {
                    m_start.arrive_and_wait();
                    if (m_bStop) {
                        return;
                    }
                    (*m_pJob)(index, m_count);
                    m_end.arrive_and_wait();
                }
            });
        }
    }
    ~CPlainTeam() {
        m_bStop = true;
        m_start.arrive_and_wait();
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    CPlainTeam(const CPlainTeam&) = delete;
    CPlainTeam& operator=(const CPlainTeam&) = delete;

    unsigned Count() const { return m_count; }

    double Round(const Job& job) {
        m_pJob = &job;
        const auto start = std::chrono::steady_clock::now();
        m_start.arrive_and_wait();
        job(0, m_count);
        m_end.arrive_and_wait();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    unsigned m_count;
    // Written by the caller before the start barrier, read after it.
    const Job* m_pJob = nullptr;
    bool m_bStop = false;
    std::barrier<> m_start;
    std::barrier<> m_end;
    std::vector<std::thread> m_threads;
};

}  // namespace orlune::bench
