#pragma once

// Pictures of views for a look by eye: written into $AMBRIX_GRAB_DIR when it is set (for
// example AMBRIX_GRAB_DIR=/tmp/grabs ./test_app), otherwise into the run's temporary folder.

#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace ambrix::test
