#include "app/LauncherMenu.h"

#include "app/AssetCatalog.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleFactory>

namespace ambrix {

LauncherMenu::LauncherMenu(QWidget* parent) : QMenu(parent)
{
    applyStyle();
}

LauncherMenu::LauncherMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    applyStyle();
}

QColor LauncherMenu::backgroundColor()
{
    return {44, 46, 54};
}

QColor LauncherMenu::textColor()
{
    return {236, 236, 240};
}

QColor LauncherMenu::disabledTextColor()
{
    return {150, 152, 160};
}

QColor LauncherMenu::selectedColor()
{
    return {48, 100, 214};
}

QColor LauncherMenu::selectedTextColor()
{
    return {255, 255, 255};
}

QIcon LauncherMenu::symbolIcon(const QString& symbol)
{
    const NamedImage image = AssetCatalog::imageOrSymbol(symbol);
    if (image.isNull()) {
        return {};
    }
    QIcon icon;
    const QSize pixels(32, 32);
    icon.addPixmap(QPixmap::fromImage(image.render(pixels, textColor())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(image.render(pixels, selectedTextColor())), QIcon::Active);
    icon.addPixmap(QPixmap::fromImage(image.render(pixels, disabledTextColor())), QIcon::Disabled);
    return icon;
}

void LauncherMenu::applyStyle()
{
    // Colours through the palette and one known style, so that the style itself draws the
    // symbols, the radio marks of exclusive choices, the check marks and the submenu arrows in
    // them (a style sheet would replace those with its own, without radio marks).
    static QStyle* const style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style) {
        setStyle(style);
    }
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        colours.setColor(group, QPalette::Window, backgroundColor());
        colours.setColor(group, QPalette::Base, backgroundColor());
        colours.setColor(group, QPalette::Button, backgroundColor().lighter(130));
        colours.setColor(group, QPalette::WindowText, disabled ? disabledTextColor() : textColor());
        colours.setColor(group, QPalette::Text, disabled ? disabledTextColor() : textColor());
        colours.setColor(group, QPalette::ButtonText, disabled ? disabledTextColor() : textColor());
        colours.setColor(group, QPalette::Highlight, selectedColor());
        colours.setColor(group, QPalette::HighlightedText, selectedTextColor());
        colours.setColor(group, QPalette::Light, QColor(255, 255, 255, 40));
        colours.setColor(group, QPalette::Mid, QColor(255, 255, 255, 40));
        colours.setColor(group, QPalette::Dark, QColor(0, 0, 0, 120));
        colours.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 160));
    }
    setPalette(colours);
    setAutoFillBackground(true);
}

void LauncherMenu::resizeEvent(QResizeEvent* event)
{
    QMenu::resizeEvent(event);
    // Rounded without a compositor too: the corners outside the shape are not part of the window.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(event->size())), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace ambrix
