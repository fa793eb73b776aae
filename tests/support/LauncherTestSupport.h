#pragma once

// Helpers of the launcher view tests: a stand-in for the blurred wallpaper behind the launcher,
// showing a window as the active one, and pictures at twice the size for a close look.

#include "support/TestSupport.h"
#include "support/ViewGrab.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ambrix::test {

// A dark, softly blurred wallpaper: a deep gradient with a few wide patches of colour.
class BlurredBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient base(0, 0, width(), height());
        base.setColorAt(0.0, QColor(0x14, 0x1B, 0x2E));
        base.setColorAt(1.0, QColor(0x24, 0x16, 0x2C));
        painter.fillRect(rect(), base);
        const auto blob = [&](QPointF centre, qreal radius, QColor colour) {
            QRadialGradient glow(centre, radius);
            glow.setColorAt(0.0, colour);
            colour.setAlpha(0);
            glow.setColorAt(1.0, colour);
            painter.fillRect(rect(), glow);
        };
        blob(QPointF(width() * 0.2, height() * 0.3), width() * 0.45, QColor(0x3B, 0x5B, 0x9A, 150));
        blob(QPointF(width() * 0.85, height() * 0.8), width() * 0.5, QColor(0x8E, 0x3F, 0x6B, 130));
        blob(QPointF(width() * 0.6, height() * 0.1), width() * 0.3, QColor(0x2E, 0x8A, 0x86, 90));
    }
};

// Shows the window and makes it the active one, so that it has the keyboard focus.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Renders the widget at twice its size (as on a high-density screen) and saves it.
inline QImage grabAt2x(QWidget& widget, const QString& name)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    widget.render(&image);
    EXPECT_TRUE(image.save(grabPath(name))) << name.toStdString();
    return image;
}

} // namespace ambrix::test
