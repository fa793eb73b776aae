#pragma once

// The words of another desktop that a Linux user must not meet in the program's menus, alerts and
// settings: its file manager's name, its menu bar (here: the tray icon) and names of its releases.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace ambrix::test {

// Those of `texts` that hold a foreign word, each followed by the word in brackets.
inline QStringList foreignWordsIn(const QStringList& texts)
{
    static const QRegularExpression words(
        QStringLiteral("\\b(Finder|menu[ -]?bar|mac ?OS|OS X|Tahoe|Sequoia|Sonoma|Ventura|Monterey|Big Sur|Catalina|"
                       "Mojave|High Sierra)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString& text : texts) {
        const QRegularExpressionMatch match = words.match(text);
        if (match.hasMatch()) {
            found << text + QStringLiteral(" [") + match.captured(0) + QStringLiteral("]");
        }
    }
    return found;
}

// The texts of a menu's entries, its submenus' included.
inline QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << action->text() << action->toolTip() << action->statusTip();
        if (action->menu()) {
            texts << menuTexts(*action->menu());
        }
    }
    return texts;
}

// Every text a person can read in `widget` and the widgets inside it: titles, labels, buttons,
// choices, placeholders, tooltips, alerts' texts and the menus of buttons.
inline QStringList visibleTexts(const QWidget& widget)
{
    QStringList texts{widget.windowTitle(), widget.toolTip()};
    QList<const QWidget*> all{&widget};
    for (const QWidget* child : widget.findChildren<QWidget*>()) {
        all << child;
    }
    for (const QWidget* w : all) {
        texts << w->toolTip();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            texts << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            texts << button->text();
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        } else if (const auto* field = qobject_cast<const QLineEdit*>(w)) {
            texts << field->placeholderText();
        } else if (const auto* box = qobject_cast<const QMessageBox*>(w)) {
            texts << box->text() << box->informativeText() << box->detailedText();
        } else if (const auto* menu = qobject_cast<const QMenu*>(w)) {
            texts << menuTexts(*menu);
        }
    }
    texts.removeAll(QString());
    return texts;
}

} // namespace ambrix::test
