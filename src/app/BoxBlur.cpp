#include "app/BoxBlur.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace ambrix {

void boxBlurLine(const std::uint32_t* in, std::uint32_t* out, int count, int radius, BlurEdges edges)
{
    if (radius <= 0) {
        std::copy(in, in + count, out);
        return;
    }
    // The window's sums run in two words of two 16-bit lanes (bytes 0 and 2, bytes 1 and 3); a
    // division becomes a multiplication.
    const std::uint32_t width = static_cast<std::uint32_t>(2 * radius + 1);
    const std::uint32_t reciprocal = (65536u + width - 1) / width;
    const std::uint32_t half = width / 2;
    const bool extend = edges == BlurEdges::extend;
    auto at = [&](int i) -> std::uint32_t {
        if (i >= 0 && i < count) {
            return in[i];
        }
        return extend ? in[std::clamp(i, 0, count - 1)] : 0u;
    };
    std::uint32_t sumLow = 0;
    std::uint32_t sumHigh = 0;
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t pixel = at(i);
        sumLow += pixel & 0x00ff00ffu;
        sumHigh += (pixel >> 8) & 0x00ff00ffu;
    }
    auto mean = [&](std::uint32_t sum) { return ((sum + half) * reciprocal) >> 16; };
    for (int i = 0; i < count; ++i) {
        out[i] = (mean(sumHigh >> 16) << 24) | (mean(sumLow >> 16) << 16) | (mean(sumHigh & 0xffffu) << 8)
            | mean(sumLow & 0xffffu);
        const std::uint32_t entering = at(i + radius + 1);
        const std::uint32_t leaving = at(i - radius);
        sumLow = sumLow + (entering & 0x00ff00ffu) - (leaving & 0x00ff00ffu);
        sumHigh = sumHigh + ((entering >> 8) & 0x00ff00ffu) - ((leaving >> 8) & 0x00ff00ffu);
    }
}

void boxBlur(QImage& image, const std::vector<int>& radii, BlurEdges edges)
{
    if (image.isNull() || image.depth() != 32) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    const std::size_t longest = static_cast<std::size_t>(std::max(width, height));
    std::vector<std::uint32_t> line(longest);
    std::vector<std::uint32_t> blurred(longest);
    for (const int radius : radii) {
        if (radius <= 0) {
            continue;
        }
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = pixels + y * stride;
            boxBlurLine(row, blurred.data(), width, radius, edges);
            std::copy(blurred.begin(), blurred.begin() + width, row);
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                line[static_cast<std::size_t>(y)] = pixels[y * stride + x];
            }
            boxBlurLine(line.data(), blurred.data(), height, radius, edges);
            for (int y = 0; y < height; ++y) {
                pixels[y * stride + x] = blurred[static_cast<std::size_t>(y)];
            }
        }
    }
}

std::vector<int> boxRadiiForGaussian(double sigma, int passes)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double lowerCount = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
        / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(lowerCount));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i) {
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    }
    return radii;
}

void gaussianBlur(QImage& image, double sigma, BlurEdges edges)
{
    boxBlur(image, boxRadiiForGaussian(sigma, 3), edges);
}

} // namespace ambrix
