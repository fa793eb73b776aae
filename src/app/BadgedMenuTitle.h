#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <QWidgetAction>

namespace ambrix {

// A menu title followed by two blanks and a small "NEW" badge.
struct BadgedMenuTitle {
    QString title;
    QString badge;
    QFont titleFont;       // system font, 13
    QFont badgeFont;       // system font, 10, semibold
    QColor badgeColor;     // the named colour "NewBadge"
    qreal badgeBaselineOffset = 1.0; // raised above the title's baseline

    // The plain text, for accessibility and searches: title, two blanks, "NEW".
    QString plainText() const { return title + QStringLiteral("  ") + badge; }
};

BadgedMenuTitle makeBadgedMenuTitle(const QString& title);

// Qt menu items cannot mix fonts and colours in their text, so the badged title is a widget
// action: a menu row that paints the title in the menu's text colour and the badge in its own
// font and colour, highlights like the other rows and triggers the action when clicked or when
// Return is pressed on it. Its text() stays the plain title for shortcuts and accessibility.
class BadgedMenuAction : public QWidgetAction {
    Q_OBJECT

public:
    BadgedMenuAction(const QString& title, QObject* parent = nullptr);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    BadgedMenuTitle title_;
};

// The row widget of a BadgedMenuAction.
class BadgedMenuItemWidget : public QWidget {
    Q_OBJECT

public:
    BadgedMenuItemWidget(QAction* action, const BadgedMenuTitle& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The badge's rectangle in the widget (for tests and accessibility).
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate();

    QAction* action_;
    BadgedMenuTitle title_;
    bool hovered_ = false;
};

} // namespace ambrix
