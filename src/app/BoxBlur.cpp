/*
 * Implements separable box blurs on 32-bit pixels: boxBlurLine slides a window sum along one line,
 * boxBlurColumns runs the same sums down all columns at once while walking rows, and boxBlur
 * applies, for each radius, a horizontal pass through a scratch line and then the vertical pass,
 * both in place. The four bytes of a pixel are summed together as two words of two 16-bit lanes,
 * and each mean uses a fixed-point reciprocal instead of a division. boxRadiiForGaussian chooses
 * radii whose repeated boxes approximate a Gaussian, and gaussianBlur joins the two with three
 * passes.
 */
#include "app/BoxBlur.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace ambrix {

void boxBlurLine(const std::uint32_t* in, std::uint32_t* out, int count, int radius, BlurEdges edges)
{
    // A zero or negative radius is a plain copy.
    if (radius <= 0) {
        std::copy(in, in + count, out);
        return;
    }
    // The window's sums run in two words of two 16-bit lanes (bytes 0 and 2, bytes 1 and 3); a
    // division becomes a multiplication.
    const std::uint32_t width = static_cast<std::uint32_t>(2 * radius + 1);
    // A rounded-up 16.16 reciprocal of the window width; e.g. radius 1 gives width 3 and
    // reciprocal 21846, so a lane sum of 765 (three 255s) plus half (1) gives (766 × 21846) >> 16
    // = 255; a lane holds at most width × 255, which fits in 16 bits up to width 257.
    const std::uint32_t reciprocal = (65536u + width - 1) / width;
    const std::uint32_t half = width / 2;
    const bool extend = edges == BlurEdges::extend;
    // Reads outside the line give the clamped edge pixel for extend or zero for transparent;
    // clamping needs count to be at least 1.
    auto at = [&](int i) -> std::uint32_t {
        if (i >= 0 && i < count) {
            return in[i];
        }
        return extend ? in[std::clamp(i, 0, count - 1)] : 0u;
    };
    std::uint32_t sumLow = 0;
    std::uint32_t sumHigh = 0;
    // Primes the window for out[0] with the 2r + 1 pixels from -radius to radius.
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t pixel = at(i);
        // The mask keeps bytes 0 and 2 as the two lanes of sumLow; shifting by 8 first puts bytes
        // 1 and 3 in sumHigh.
        sumLow += pixel & 0x00ff00ffu;
        sumHigh += (pixel >> 8) & 0x00ff00ffu;
    }
    auto mean = [&](std::uint32_t sum) { return ((sum + half) * reciprocal) >> 16; };
    auto step = [&](int i, std::uint32_t entering, std::uint32_t leaving) {
        // Each lane's mean returns to its own byte (sumHigh's upper lane to byte 3, sumLow's upper
        // lane to byte 2 and so on), so the input's byte order is kept.
        out[i] = (mean(sumHigh >> 16) << 24) | (mean(sumLow >> 16) << 16) | (mean(sumHigh & 0xffffu) << 8)
            | mean(sumLow & 0xffffu);
        // After out[i] is written the window slides: pixel i + r + 1 enters and pixel i - r
        // leaves, ready for out[i + 1].
        sumLow = sumLow + (entering & 0x00ff00ffu) - (leaving & 0x00ff00ffu);
        sumHigh = sumHigh + ((entering >> 8) & 0x00ff00ffu) - ((leaving >> 8) & 0x00ff00ffu);
    };
    // Where the whole window lies inside the line, its ends need no check.
    const int insideFrom = std::min(radius, count);
    const int insideTo = std::max(insideFrom, count - radius - 1);
    int i = 0;
    for (; i < insideFrom; ++i) {
        step(i, at(i + radius + 1), at(i - radius));
    }
    for (; i < insideTo; ++i) {
        step(i, in[i + radius + 1], in[i - radius]);
    }
    for (; i < count; ++i) {
        step(i, at(i + radius + 1), at(i - radius));
    }
}

namespace {

// The vertical box blur of every column at once, a row at a time: the same sums as boxBlurLine
// down each column, but read and written along the rows, as they lie in memory (a column walk
// touches a new cache line at every pixel). `source` receives a copy of the rows.
void boxBlurColumns(std::uint32_t* pixels, std::ptrdiff_t stride, int width, int height, int radius, BlurEdges edges,
                    std::vector<std::uint32_t>& source, std::vector<std::uint32_t>& sumsLow,
                    std::vector<std::uint32_t>& sumsHigh)
{
    const auto columns = static_cast<std::size_t>(width);
    // A snapshot of the rows, so the sliding sums read original pixels while the output rows in
    // `pixels` are overwritten.
    source.resize(columns * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::copy(pixels + y * stride, pixels + y * stride + width, source.begin() + std::ptrdiff_t(columns) * y);
    }
    const bool extend = edges == BlurEdges::extend;
    // A row of the source, or null for the transparent rows beyond the edges.
    auto row = [&](int y) -> const std::uint32_t* {
        if (y < 0 || y >= height) {
            if (!extend) {
                return nullptr;
            }
            y = std::clamp(y, 0, height - 1);
        }
        return source.data() + std::ptrdiff_t(columns) * y;
    };
    const std::uint32_t window = static_cast<std::uint32_t>(2 * radius + 1);
    const std::uint32_t reciprocal = (65536u + window - 1) / window;
    const std::uint32_t half = window / 2;
    auto mean = [&](std::uint32_t sum) { return ((sum + half) * reciprocal) >> 16; };
    sumsLow.assign(columns, 0);
    sumsHigh.assign(columns, 0);
    std::uint32_t* low = sumsLow.data();
    std::uint32_t* high = sumsHigh.data();
    // Primes every column's sums for output row 0.
    for (int i = -radius; i <= radius; ++i) {
        if (const std::uint32_t* in = row(i)) {
            for (std::size_t x = 0; x < columns; ++x) {
                low[x] += in[x] & 0x00ff00ffu;
                high[x] += (in[x] >> 8) & 0x00ff00ffu;
            }
        }
    }
    // Each row is written first, then all columns slide together: row y + r + 1 enters and row y −
    // r leaves, and a null row adds or removes nothing, so transparent edges count as zero.
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = pixels + y * stride;
        for (std::size_t x = 0; x < columns; ++x) {
            out[x] = (mean(high[x] >> 16) << 24) | (mean(low[x] >> 16) << 16) | (mean(high[x] & 0xffffu) << 8)
                | mean(low[x] & 0xffffu);
        }
        if (const std::uint32_t* entering = row(y + radius + 1)) {
            for (std::size_t x = 0; x < columns; ++x) {
                low[x] += entering[x] & 0x00ff00ffu;
                high[x] += (entering[x] >> 8) & 0x00ff00ffu;
            }
        }
        if (const std::uint32_t* leaving = row(y - radius)) {
            for (std::size_t x = 0; x < columns; ++x) {
                low[x] -= leaving[x] & 0x00ff00ffu;
                high[x] -= (leaving[x] >> 8) & 0x00ff00ffu;
            }
        }
    }
}

} // namespace

void boxBlur(QImage& image, const std::vector<int>& radii, BlurEdges edges)
{
    // Only 32-bit images are blurred; any other image is left unchanged.
    if (image.isNull() || image.depth() != 32) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    // Rows may be padded beyond width × 4 bytes, so rows are addressed by a stride in pixels
    // instead of by width.
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    // The scratch buffers are allocated once and reused by every pass and row.
    std::vector<std::uint32_t> blurred(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> sumsLow;
    std::vector<std::uint32_t> sumsHigh;
    for (const int radius : radii) {
        // Non-positive radii are skipped, so a list such as {0, 2} blurs only once.
        if (radius <= 0) {
            continue;
        }
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = pixels + y * stride;
            // The horizontal pass goes through `blurred` because boxBlurLine reads from one buffer
            // and writes to another.
            boxBlurLine(row, blurred.data(), width, radius, edges);
            std::copy(blurred.begin(), blurred.begin() + width, row);
        }
        boxBlurColumns(pixels, stride, width, height, radius, edges, source, sumsLow, sumsHigh);
    }
}

std::vector<int> boxRadiiForGaussian(double sigma, int passes)
{
    // A box of width w has variance (w² − 1) / 12, so n equal boxes reach sigma² at this width.
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // Widths are kept odd so each box has a centre pixel and a whole radius (w − 1) / 2.
    if (lower % 2 == 0) {
        --lower;
    }
    // e.g. sigma 0 gives ideal 1 and width 1 for every pass, hence radius 0, which boxBlur skips.
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double lowerCount = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
        / (-4.0 * lower - 4.0);
    // The number of passes that take the lower width (the rest take the upper), chosen so the
    // summed variance comes nearest to sigma².
    const int m = static_cast<int>(std::lround(lowerCount));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i) {
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    }
    return radii;
}

void gaussianBlur(QImage& image, double sigma, BlurEdges edges)
{
    // e.g. sigma 2 gives ideal √17 ≈ 4.12, widths 3 and 5, m = round(1.5) = 2 and radii {1, 1, 2}.
    boxBlur(image, boxRadiiForGaussian(sigma, 3), edges);
}

} // namespace ambrix
