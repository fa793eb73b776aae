#pragma once

#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QString>

namespace ambrix {

// The menus of the launcher (a tile's menu, the background menu and its submenus): one dark,
// rounded style that belongs over the full-screen launcher rather than the desktop's own menus,
// with item symbols drawn in the menu's text colour. Exclusive choices are put in an exclusive
// QActionGroup by their menu's builder, so they show as radio marks.
class LauncherMenu : public QMenu {
    Q_OBJECT

public:
    explicit LauncherMenu(QWidget* parent = nullptr);
    explicit LauncherMenu(const QString& title, QWidget* parent = nullptr);

    // The colours of the style: the menu's background, the text of an item, the text of a
    // disabled item and heading, and the highlight behind the item under the pointer (its text
    // is `selectedTextColor`).
    static QColor backgroundColor();
    static QColor textColor();
    static QColor disabledTextColor();
    static QColor selectedColor();
    static QColor selectedTextColor();
    static constexpr int cornerRadius = 8;

    // The named symbol as an item icon in the menu's text colour (null when there is no such
    // symbol); the disabled form is drawn in the disabled colour.
    static QIcon symbolIcon(const QString& symbol);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyle();
};

} // namespace ambrix
