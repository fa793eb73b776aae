#include "app/BoxBlur.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace ambrix {
namespace {

// Each pixel the rounded mean of its window, byte by byte, counted out in full: a row pass then
// a column pass for each radius.
void blurByDefinition(QImage& image, const std::vector<int>& radii, BlurEdges edges)
{
    const int width = image.width();
    const int height = image.height();
    auto pass = [&](int radius, bool across) {
        const QImage source = image.copy();
        const int count = across ? width : height;
        const int window = 2 * radius + 1;
        const std::uint32_t reciprocal = (65536u + std::uint32_t(window) - 1) / std::uint32_t(window);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t sum = 0;
                    for (int d = -radius; d <= radius; ++d) {
                        int at = (across ? x : y) + d;
                        if (at < 0 || at >= count) {
                            if (edges == BlurEdges::transparent) {
                                continue;
                            }
                            at = std::clamp(at, 0, count - 1);
                        }
                        const QRgb pixel = across ? source.pixel(at, y) : source.pixel(x, at);
                        sum += (pixel >> shift) & 0xffu;
                    }
                    result |= (((sum + std::uint32_t(window) / 2) * reciprocal) >> 16) << shift;
                }
                reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = result;
            }
        }
    };
    for (const int radius : radii) {
        if (radius > 0) {
            pass(radius, true);
            pass(radius, false);
        }
    }
}

// Premultiplied pixels, some transparent, some opaque, with text-like runs.
QImage randomPicture(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = (random() % 3 == 0) ? 0 : int(random() % 256);
            row[x] = qPremultiply(qRgba(int(random() % 256), int(random() % 256), int(random() % 256), alpha));
        }
    }
    return image;
}

TEST(BoxBlur, EveryPixelIsTheRoundedMeanOfItsWindow)
{
    struct Case {
        int width;
        int height;
        std::vector<int> radii;
    };
    // A title's picture, a picture narrower or shorter than the window, a single row or
    // column, padded rows (an odd width in a picture cut from a larger one), no blur.
    const std::vector<Case> cases = {
        {212, 46, {2, 2, 2}}, {9, 5, {7, 3}}, {1, 30, {4}}, {30, 1, {4}}, {57, 33, {0, 5, 1}}, {40, 24, {128}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (const BlurEdges edges : {BlurEdges::transparent, BlurEdges::extend}) {
            const QImage source = randomPicture(c.width, c.height, seed++);
            QImage expected = source;
            blurByDefinition(expected, c.radii, edges);
            QImage blurred = source;
            boxBlur(blurred, c.radii, edges);
            EXPECT_EQ(blurred, expected) << c.width << "x" << c.height << " edges " << int(edges);
        }
    }
    // A picture that is part of a larger one keeps the rest untouched.
    QImage large = randomPicture(40, 20, 99);
    const QImage before = large;
    QImage part(large.bits() + 4 * 3 + large.bytesPerLine() * 2, 17, 11, large.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
    QImage expected = part.copy();
    blurByDefinition(expected, {2, 2}, BlurEdges::transparent);
    boxBlur(part, {2, 2}, BlurEdges::transparent);
    EXPECT_EQ(part.copy(), expected);
    EXPECT_EQ(large.copy(0, 0, 40, 2), before.copy(0, 0, 40, 2));
    EXPECT_EQ(large.copy(20, 0, 20, 20), before.copy(20, 0, 20, 20));
}

} // namespace
} // namespace ambrix
