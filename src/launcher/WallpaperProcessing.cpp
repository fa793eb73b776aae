#include "launcher/WallpaperProcessing.h"

#include "app/BoxBlur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace ambrix {

namespace {

// The blur at reduced size keeps a standard deviation of at least this many pixels, so three box
// passes still approximate a Gaussian well and the smooth upscale shows no steps.
constexpr double kReducedBlurRadius = 5.0;
// Rows that one reduced row may average: the packed 16-bit sums below hold 257 × 255.
constexpr int kMaxRowsPerSample = 256;

// Output images of a large screen are tens of megabytes. Fresh memory costs one page fault per
// 4 KiB page on first touch, which on a screen of 3840 × 2160 pixels takes longer than all the
// pixel work, so their buffers are mapped with transparent huge pages where the system offers them,
// and the last released buffer is kept for the next picture of the same size.
constexpr std::size_t kLargeImageBytes = 4u << 20;
constexpr std::size_t kHugePageBytes = 2u << 20;

class ImageBufferPool {
public:
    static ImageBufferPool& shared()
    {
        static ImageBufferPool* pool = new ImageBufferPool;
        return *pool;
    }

    QImage image(const QSize& size)
    {
        const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
        const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
#ifdef __linux__
        if (bytes >= kLargeImageBytes) {
            auto* buffer = new Buffer{take(bytes), bytes};
            if (buffer->data) {
                return QImage(static_cast<uchar*>(buffer->data), size.width(), size.height(), bytesPerLine,
                              QImage::Format_RGB32, &ImageBufferPool::release, buffer);
            }
            delete buffer;
        }
#endif
        return QImage(size, QImage::Format_RGB32);
    }

private:
    struct Buffer {
        void* data;
        std::size_t bytes;
    };

#ifdef __linux__
    static std::size_t mappedLength(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

    void* take(std::size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            if (spare_.data && spare_.bytes == bytes) {
                return std::exchange(spare_.data, nullptr);
            }
        }
        void* data = mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) {
            return nullptr;
        }
        madvise(data, mappedLength(bytes), MADV_HUGEPAGE);
        return data;
    }

    static void release(void* info)
    {
        auto* buffer = static_cast<Buffer*>(info);
        ImageBufferPool& pool = shared();
        Buffer dropped{nullptr, 0};
        {
            std::lock_guard lock(pool.mutex_);
            dropped = std::exchange(pool.spare_, *buffer);
        }
        if (dropped.data) {
            munmap(dropped.data, mappedLength(dropped.bytes));
        }
        delete buffer;
    }
#endif

    std::mutex mutex_;
    Buffer spare_{nullptr, 0};
};

// Luma weights of Rec. 709, the ones a saturation change keeps constant.
constexpr double kLumaR = 0.2126;
constexpr double kLumaG = 0.7152;
constexpr double kLumaB = 0.0722;

// The whole colour work folded into one affine map of an opaque pixel: rgb' = matrix · rgb + constant
// (on the 0…255 scale).
struct ColorMap {
    std::array<float, 9> matrix{};
    std::array<float, 3> constant{};
    bool diagonal = true;

    static ColorMap make(const WallpaperFilter& filter)
    {
        ColorMap map;
        const double s = filter.saturation;
        const double luma[3] = {kLumaR, kLumaG, kLumaB};
        double tintAlpha = 0.0;
        double tint[3] = {0.0, 0.0, 0.0};
        if (filter.tint.isValid()) {
            tintAlpha = filter.tint.alphaF();
            tint[0] = filter.tint.redF() * 255.0;
            tint[1] = filter.tint.greenF() * 255.0;
            tint[2] = filter.tint.blueF() * 255.0;
        }
        // The tint lies over the mapped colour: what shows through is scaled by 1 − its alpha.
        const double keep = 1.0 - tintAlpha;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const double saturate = (1.0 - s) * luma[column] + (row == column ? s : 0.0);
                map.matrix[static_cast<std::size_t>(row * 3 + column)] =
                    static_cast<float>(keep * filter.colorScale * saturate);
            }
            map.constant[static_cast<std::size_t>(row)] =
                static_cast<float>(keep * filter.colorOffset * 255.0 + tint[row] * tintAlpha);
        }
        map.diagonal = s == 1.0;
        return map;
    }

    bool isIdentity() const
    {
        return diagonal && matrix[0] == 1.0f && matrix[4] == 1.0f && matrix[8] == 1.0f && constant[0] == 0.0f
            && constant[1] == 0.0f && constant[2] == 0.0f;
    }
};

inline std::uint32_t toChannel(float value)
{
    return static_cast<std::uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// Applies the map from `source` to `target` (equal sizes, opaque 32-bit pixels; they may be the
// same image). A map without a saturation change goes through one table per channel.
void applyColorMap(const QImage& source, QImage& target, const ColorMap& map)
{
    const int width = source.width();
    const auto& m = map.matrix;
    if (map.diagonal) {
        std::array<std::array<std::uint32_t, 256>, 3> tables{};
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 16 - 8 * channel;
            for (int value = 0; value < 256; ++value) {
                tables[static_cast<std::size_t>(channel)][static_cast<std::size_t>(value)] =
                    toChannel(m[static_cast<std::size_t>(channel * 4)] * static_cast<float>(value)
                              + map.constant[static_cast<std::size_t>(channel)])
                    << shift;
            }
        }
        for (int y = 0; y < source.height(); ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
            auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel = in[x];
                out[x] = 0xff000000u | tables[0][(pixel >> 16) & 0xff] | tables[1][(pixel >> 8) & 0xff]
                    | tables[2][pixel & 0xff];
            }
        }
        return;
    }
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = in[x];
            const float r = static_cast<float>((pixel >> 16) & 0xff);
            const float g = static_cast<float>((pixel >> 8) & 0xff);
            const float b = static_cast<float>(pixel & 0xff);
            out[x] = 0xff000000u | (toChannel(m[0] * r + m[1] * g + m[2] * b + map.constant[0]) << 16)
                | (toChannel(m[3] * r + m[4] * g + m[5] * b + map.constant[1]) << 8)
                | toChannel(m[6] * r + m[7] * g + m[8] * b + map.constant[2]);
        }
    }
}

// The part of the picture that fills an area of `size` (centred, aspect kept).
QRectF aspectFillSource(const QSize& picture, const QSize& size)
{
    const double scale = std::max(double(size.width()) / picture.width(), double(size.height()) / picture.height());
    const double width = std::min<double>(picture.width(), size.width() / scale);
    const double height = std::min<double>(picture.height(), size.height() / scale);
    return {(picture.width() - width) / 2.0, (picture.height() - height) / 2.0, width, height};
}

// The picture as opaque 32-bit pixels. The desktop shows no transparency: a picture that has some
// is laid over black. RGB32 is ARGB32 premultiplied with every alpha byte 0xff, so all the pixel
// work below reads and writes both.
QImage opaque32(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32) {
        return picture;
    }
    if (!picture.hasAlphaChannel()) {
        return picture.convertToFormat(QImage::Format_RGB32);
    }
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

// Index ranges [first, last) of the source lines that each of `count` samples averages.
std::vector<std::pair<int, int>> sampleSpans(double origin, double length, int count, int limit)
{
    std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(count));
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const int first = std::clamp(static_cast<int>(std::floor(origin + i * step)), 0, limit - 1);
        const int last = std::clamp(static_cast<int>(std::floor(origin + (i + 1) * step)), first + 1, limit);
        spans[static_cast<std::size_t>(i)] = {first, last};
    }
    return spans;
}

// The area of `picture` inside `area` averaged down to `size` (each output pixel the mean of the
// source pixels it covers). Used when every output pixel covers at least one source pixel.
QImage areaAverage(const QImage& picture, const QRectF& area, const QSize& size)
{
    const auto columns = sampleSpans(area.x(), area.width(), size.width(), picture.width());
    const auto rows = sampleSpans(area.y(), area.height(), size.height(), picture.height());
    const int firstColumn = columns.front().first;
    const int columnCount = columns.back().second - firstColumn;
    QImage result(size, QImage::Format_RGB32);
    // Per source column, the sums of the rows of one sample: red and blue in the 16-bit lanes of
    // one word, green in another.
    std::vector<std::uint32_t> sumRB(static_cast<std::size_t>(columnCount));
    std::vector<std::uint32_t> sumG(static_cast<std::size_t>(columnCount));
    for (int y = 0; y < size.height(); ++y) {
        const auto [rowFirst, rowLast] = rows[static_cast<std::size_t>(y)];
        std::fill(sumRB.begin(), sumRB.end(), 0u);
        std::fill(sumG.begin(), sumG.end(), 0u);
        for (int row = rowFirst; row < rowLast; ++row) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(row)) + firstColumn;
            for (int x = 0; x < columnCount; ++x) {
                const std::uint32_t pixel = line[x];
                sumRB[static_cast<std::size_t>(x)] += pixel & 0x00ff00ffu;
                sumG[static_cast<std::size_t>(x)] += (pixel >> 8) & 0xffu;
            }
        }
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        const std::uint32_t rowCount = static_cast<std::uint32_t>(rowLast - rowFirst);
        for (int x = 0; x < size.width(); ++x) {
            const auto [columnFirst, columnLast] = columns[static_cast<std::size_t>(x)];
            std::uint32_t r = 0, g = 0, b = 0;
            for (int column = columnFirst - firstColumn; column < columnLast - firstColumn; ++column) {
                const std::uint32_t rb = sumRB[static_cast<std::size_t>(column)];
                r += rb >> 16;
                b += rb & 0xffffu;
                g += sumG[static_cast<std::size_t>(column)];
            }
            const std::uint32_t count = rowCount * static_cast<std::uint32_t>(columnLast - columnFirst);
            const std::uint32_t half = count / 2;
            out[x] = 0xff000000u | (((r + half) / count) << 16) | (((g + half) / count) << 8) | ((b + half) / count);
        }
    }
    return result;
}

// Copies the area of the picture and scales it to `size` smoothly (for pictures smaller than the
// area they must fill, or cases the area average does not cover).
QImage scaledArea(const QImage& picture, const QRectF& area, const QSize& size)
{
    const QRect aligned = area.toAlignedRect().intersected(picture.rect());
    const QImage part = aligned == picture.rect() ? picture : picture.copy(aligned);
    if (part.size() == size) {
        return part.copy();
    }
    return opaque32(part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The four taps and weights of a cubic B-spline at each of `count` output positions over `source`
// input positions, pixel centres aligned, taps clamped to the input.
struct SplineTaps {
    std::vector<std::array<int, 4>> index;
    std::vector<std::array<float, 4>> weight;

    SplineTaps(int source, int count) : index(static_cast<std::size_t>(count)), weight(static_cast<std::size_t>(count))
    {
        const double step = double(source) / count;
        for (int i = 0; i < count; ++i) {
            const double position = (i + 0.5) * step - 0.5;
            const double base = std::floor(position);
            const double t = position - base;
            const double u = 1.0 - t;
            auto& w = weight[static_cast<std::size_t>(i)];
            w[0] = static_cast<float>(u * u * u / 6.0);
            w[1] = static_cast<float>((3.0 * t * t * t - 6.0 * t * t + 4.0) / 6.0);
            w[2] = static_cast<float>((-3.0 * t * t * t + 3.0 * t * t + 3.0 * t + 1.0) / 6.0);
            w[3] = static_cast<float>(t * t * t / 6.0);
            for (int k = 0; k < 4; ++k) {
                index[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
                    std::clamp(static_cast<int>(base) - 1 + k, 0, source - 1);
            }
        }
    }
};

// The small blurred picture scaled up to `size` with a cubic B-spline. A bilinear upscale would
// bend the gradients at every input pixel, which shows as a faint grid on smooth colour; the
// spline's gradients are continuous. The result is dithered so that dark gradients do not band.
//
// The vertical pass touches every output byte, so it runs on 16-bit fixed point that compilers
// turn into eight-lane vector code: input rows widened to the output width hold each channel × 64,
// weights are fractions of 32768, and each product keeps its upper 16 bits (channel × 32).
QImage smoothUpscale(const QImage& small, const QSize& size)
{
    constexpr int weightScale = 32768;
    constexpr int resultShift = 5; // 64 × 32768 / 65536 = 32 = 1 << 5
    const int width = size.width();
    const std::size_t lineLength = static_cast<std::size_t>(width) * 4;
    const SplineTaps columns(small.width(), width);
    const SplineTaps rows(small.height(), size.height());

    // The horizontal weights as fractions of 256 that add up to exactly 256.
    std::vector<std::array<std::uint32_t, 4>> horizontalWeights(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const auto& weight = columns.weight[static_cast<std::size_t>(x)];
        auto& fixed = horizontalWeights[static_cast<std::size_t>(x)];
        // Rounding may miss 256 by one or two; the largest weight (never below 1/6) takes it up.
        int total = 0;
        std::size_t largest = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            fixed[k] = static_cast<std::uint32_t>(std::lround(weight[k] * 256.0f));
            total += static_cast<int>(fixed[k]);
            largest = weight[k] > weight[largest] ? k : largest;
        }
        fixed[largest] = static_cast<std::uint32_t>(static_cast<int>(fixed[largest]) + 256 - total);
    }

    // Four slots, one per input row in use: the rows of an output row are four consecutive ones.
    std::array<std::vector<std::int16_t>, 4> widened;
    std::array<int, 4> widenedRow = {-1, -1, -1, -1};
    for (auto& line : widened) {
        line.resize(lineLength);
    }
    auto widenedLine = [&](int row) -> const std::int16_t* {
        const std::size_t slot = static_cast<std::size_t>(row % 4);
        if (widenedRow[slot] != row) {
            const auto* in = small.constScanLine(row);
            std::int16_t* out = widened[slot].data();
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(in);
            for (int x = 0; x < width; ++x) {
                const auto& index = columns.index[static_cast<std::size_t>(x)];
                const auto& weight = horizontalWeights[static_cast<std::size_t>(x)];
                // Weights of 256 in all: each 16-bit lane of the sums holds at most 255 × 256.
                std::uint32_t sumRB = 0;
                std::uint32_t sumAG = 0;
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t pixel = pixels[index[static_cast<std::size_t>(k)]];
                    sumRB += (pixel & 0x00ff00ffu) * weight[static_cast<std::size_t>(k)];
                    sumAG += ((pixel >> 8) & 0x00ff00ffu) * weight[static_cast<std::size_t>(k)];
                }
                std::int16_t* channels = out + 4 * x;
                channels[0] = static_cast<std::int16_t>((sumRB & 0xffffu) >> 2);
                channels[1] = static_cast<std::int16_t>((sumAG & 0xffffu) >> 2);
                channels[2] = static_cast<std::int16_t>(sumRB >> 18);
                channels[3] = static_cast<std::int16_t>(sumAG >> 18);
            }
            widenedRow[slot] = row;
        }
        return widened[slot].data();
    };

    // An ordered 4 × 4 dither in units of the result's fraction, added before the shift rounds
    // down; the alpha byte gets a half and stays 255. The products' truncation loses about two
    // units, which the dither's base gives back.
    constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    constexpr int truncationLoss = 2;
    std::array<std::vector<std::int16_t>, 4> dither;
    for (int y = 0; y < 4; ++y) {
        auto& line = dither[static_cast<std::size_t>(y)];
        line.resize(lineLength);
        for (int x = 0; x < width; ++x) {
            const int offset = bayer[y][x % 4] * 2 + 1 + truncationLoss;
            for (int c = 0; c < 4; ++c) {
                line[static_cast<std::size_t>(4 * x + c)] =
                    static_cast<std::int16_t>(c == 3 ? (1 << (resultShift - 1)) + truncationLoss : offset);
            }
        }
    }

    QImage result = ImageBufferPool::shared().image(size);
    for (int y = 0; y < size.height(); ++y) {
        const auto& index = rows.index[static_cast<std::size_t>(y)];
        const auto& weight = rows.weight[static_cast<std::size_t>(y)];
        std::int16_t w[4];
        for (int k = 0; k < 4; ++k) {
            w[k] = static_cast<std::int16_t>(std::min(32767, int(std::lround(weight[static_cast<std::size_t>(k)] * weightScale))));
        }
        const std::int16_t* a = widenedLine(index[0]);
        const std::int16_t* b = widenedLine(index[1]);
        const std::int16_t* c = widenedLine(index[2]);
        const std::int16_t* d = widenedLine(index[3]);
        const std::int16_t* offset = dither[static_cast<std::size_t>(y % 4)].data();
        std::uint8_t* out = result.scanLine(y);
        for (std::size_t k = 0; k < lineLength; ++k) {
            const auto high = [](std::int16_t value, std::int16_t factor) {
                return static_cast<std::int16_t>((std::int32_t(value) * factor) >> 16);
            };
            const std::int16_t sum = static_cast<std::int16_t>(high(a[k], w[0]) + high(b[k], w[1]) + high(c[k], w[2])
                                                               + high(d[k], w[3]) + offset[k]);
            out[k] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(static_cast<std::int16_t>(sum >> resultShift), 0, 255));
        }
    }
    return result;
}

QImage blurredWallpaper(const QImage& picture, const QRectF& area, const QSize& size, const WallpaperFilter& filter)
{
    const int factor = std::max(1, static_cast<int>(std::floor(filter.blurRadius / kReducedBlurRadius)));
    const QSize reducedSize(std::max(1, static_cast<int>(std::lround(double(size.width()) / factor))),
                            std::max(1, static_cast<int>(std::lround(double(size.height()) / factor))));
    const bool averages = area.width() >= reducedSize.width() && area.height() >= reducedSize.height()
        && area.height() / reducedSize.height() < kMaxRowsPerSample - 1;
    QImage reduced = averages ? areaAverage(picture, area, reducedSize) : scaledArea(picture, area, reducedSize);
    // The blur radius in reduced pixels, measured on the axis that shrank the most.
    const double scale = std::min(double(reducedSize.width()) / size.width(), double(reducedSize.height()) / size.height());
    gaussianBlur(reduced, filter.blurRadius * scale, BlurEdges::extend);
    const ColorMap map = ColorMap::make(filter);
    if (!map.isIdentity()) {
        applyColorMap(reduced, reduced, map);
    }
    return reduced.size() == size ? reduced : smoothUpscale(reduced, size);
}

QImage sharpWallpaper(const QImage& picture, const QRectF& area, const QSize& size, const WallpaperFilter& filter)
{
    const ColorMap map = ColorMap::make(filter);
    if (area == QRectF(picture.rect()) && picture.size() == size) {
        if (map.isIdentity()) {
            return picture;
        }
        QImage result = ImageBufferPool::shared().image(size);
        applyColorMap(picture, result, map);
        return result;
    }
    QImage result = scaledArea(picture, area, size);
    if (!map.isIdentity()) {
        applyColorMap(result, result, map);
    }
    return result;
}

} // namespace

QString WallpaperFilter::cacheKey() const
{
    return QString::asprintf("blur=%.3f sat=%.4f scale=%.5f offset=%.6f tint=%08x", blurRadius, saturation, colorScale,
                             colorOffset, tint.isValid() ? tint.rgba() : 0u);
}

WallpaperFilter wallpaperFilter(bool blur, double devicePixelRatio)
{
    WallpaperFilter filter;
    if (blur) {
        filter.blurRadius = kWallpaperBlurRadius * devicePixelRatio;
        filter.saturation = kWallpaperSaturation;
        filter.colorScale = 0.6;
        filter.colorOffset = 0.05292;
    } else {
        filter.colorScale = 0.8;
    }
    return filter;
}

WallpaperFilter glassFilter(GlassMaterial material, double devicePixelRatio)
{
    struct Look {
        double blur;       // points
        double saturation;
        int tintAlpha;     // of 255
    };
    // From the thinnest glass, which lets the picture through with its colours lifted, to the
    // thickest, which leaves little more than its light.
    static constexpr Look looks[] = {
        {24.0, 1.8, 90},  // ultraThin
        {32.0, 1.7, 120}, // thin
        {40.0, 1.6, 150}, // regular
        {50.0, 1.5, 180}, // thick
        {60.0, 1.4, 210}, // ultraThick
    };
    const Look& look = looks[std::clamp(rawValue(material), 0, 4)];
    WallpaperFilter filter;
    filter.blurRadius = look.blur * devicePixelRatio;
    filter.saturation = look.saturation;
    filter.tint = QColor(22, 25, 32, look.tintAlpha);
    return filter;
}

QImage processWallpaper(const QImage& picture, const QSize& size, const WallpaperFilter& filter)
{
    if (picture.isNull() || size.isEmpty()) {
        return {};
    }
    const QImage source = opaque32(picture);
    const QRectF area = aspectFillSource(source.size(), size);
    if (filter.blurRadius > 0.0) {
        return blurredWallpaper(source, area, size, filter);
    }
    return sharpWallpaper(source, area, size, filter);
}

void paintDarkBackdrop(QPainter& painter, const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, QColor(38, 45, 62));
    gradient.setColorAt(0.55, QColor(21, 25, 36));
    gradient.setColorAt(1.0, QColor(10, 12, 18));
    painter.fillRect(rect, gradient);
    // A faint cool light from above keeps the backdrop from looking flat.
    QRadialGradient glow(QPointF(rect.center().x(), rect.top()), std::max(rect.width(), rect.height()) * 0.6);
    glow.setColorAt(0.0, QColor(80, 110, 160, 40));
    glow.setColorAt(1.0, QColor(80, 110, 160, 0));
    painter.fillRect(rect, glow);
}

} // namespace ambrix
