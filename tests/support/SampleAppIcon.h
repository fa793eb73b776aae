#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>

namespace ambrix::test {

// Generated application icons for sample bundles: a rounded square with a colour gradient,
// a light motif and one or two letters, encoded as an ICNS file with PNG entries.
struct SampleIconStyle {
    int palette = 0; // index into the built-in colour table (taken modulo its size)
    int motif = 0;   // index into the built-in motifs (taken modulo their number)
    QString letters; // at most two characters; left out when the font has no glyph for them
};

namespace SampleAppIcon {

// Sizes written into an ICNS file by default (icp5, icp6, ic07, ic08, ic09).
const QList<int>& defaultSizes();
int paletteCount();
int motifCount();

// One square image of the icon at `size` pixels (premultiplied ARGB, transparent corners).
QImage render(const SampleIconStyle& style, int size);
// PNG bytes of `image`, compressed quickly.
QByteArray encodePng(const QImage& image);
// An ICNS container of PNG entries, one per size; sizes without an ICNS type are skipped.
// Sizes: 16 (icp4), 32 (icp5), 64 (icp6), 128 (ic07), 256 (ic08), 512 (ic09), 1024 (ic10).
QByteArray icns(const SampleIconStyle& style, const QList<int>& sizes = defaultSizes());
// The ICNS entry type of a PNG image of `size` pixels, or an empty array.
QByteArray icnsType(int size);

} // namespace SampleAppIcon

// Encoded icons by style and sizes, shared by the whole process, so that bundles (and sets) with
// the same colour, motif and letters share the work. Safe to use from any thread.
class SampleIconCache {
public:
    static SampleIconCache& shared();

    // Renders every icon of `styles` not yet cached, several at a time.
    void prepare(const QList<SampleIconStyle>& styles, const QList<int>& sizes);
    // The ICNS bytes of one icon, rendered now when missing.
    QByteArray icns(const SampleIconStyle& style, const QList<int>& sizes);
    // Styles that draw the same icon have the same key.
    static QString key(const SampleIconStyle& style, const QList<int>& sizes);

private:
    SampleIconCache() = default;
    void store(const QString& key, const QByteArray& icns);

    QMutex mutex_;
    QHash<QString, QByteArray> cache_;
};

} // namespace ambrix::test
