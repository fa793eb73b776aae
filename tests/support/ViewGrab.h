#pragma once

// Pictures of views for a look by eye: written into $AMBRIX_GRAB_DIR when it is set (for
// example AMBRIX_GRAB_DIR=/tmp/grabs ./test_app), otherwise into the run's temporary folder.

#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ambrix::test {

inline QString grabPath(const QString& name)
{
    QString folder = qEnvironmentVariable("AMBRIX_GRAB_DIR");
    if (folder.isEmpty()) {
        folder = QDir::tempPath() + QStringLiteral("/grabs");
    }
    QDir().mkpath(folder);
    return folder + u'/' + name + QStringLiteral(".png");
}

inline void saveGrab(const QImage& image, const QString& name)
{
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(grabPath(name))) << name.toStdString();
}

inline void saveGrab(QWidget& widget, const QString& name)
{
    saveGrab(widget.grab().toImage(), name);
}

// The share (0…1) of the pixels of `region` (the whole image when empty) that differ from the
// colour of the region's top-left pixel by more than a faint tint: how much a picture shows
// beyond its background.
inline double shareUnlikeBackground(const QImage& picture, QRect region = {})
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    region = region.isEmpty() ? image.rect() : region.intersected(image.rect());
    if (region.isEmpty()) {
        return 0.0;
    }
    const QRgb background = image.pixel(region.topLeft());
    const auto far = [background](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background))
                   + std::abs(qBlue(c) - qBlue(background)) + std::abs(qAlpha(c) - qAlpha(background))
               > 24;
    };
    qint64 unlike = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            unlike += far(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return double(unlike) / (double(region.width()) * region.height());
}

} // namespace ambrix::test
