#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace ambrix {

// The row above one category of the uninstall list: a check box that selects or deselects the
// whole category (mixed while only some of it is selected), its title, and a disclosure chevron
// that collapses or expands it. A click on the title also toggles the disclosure.
class UninstallCategoryHeaderView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;

    UninstallCategoryHeaderView(const QString& title, Qt::CheckState state, bool expanded, QWidget* parent = nullptr);

    // Asked to collapse or expand the category.
    std::function<void()> onToggle;
    // Asked to select (true) or deselect (false) the whole category.
    std::function<void(bool)> onSelectionChanged;

    bool isItemEnabled() const { return enabled_; }
    void setItemEnabled(bool enabled);

    QCheckBox* selectCheckbox() const { return selectCheckbox_; }
    QToolButton* toggleButton() const { return toggleButton_; }
    QLabel* titleLabel() const { return titleLabel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* selectCheckbox_;
    QLabel* titleLabel_;
    QToolButton* toggleButton_;
    bool enabled_ = true;
};

} // namespace ambrix
