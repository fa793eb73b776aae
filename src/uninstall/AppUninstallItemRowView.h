#pragma once

#include "uninstall/AppUninstallItem.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace ambrix {

class ElidedLabel;

// One item of the uninstall list: check box, icon, name, path (cut in the middle), size and a
// button that shows the item in the file manager. An item that is a symbolic link is labelled
// "Link" in place of a size (only the link goes, not what it points to), with the link's icon.
class AppUninstallItemRowView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 46;

    AppUninstallItemRowView(const AppUninstallItem& item, bool selected, int contentLeadingInset,
                            std::function<void(const QStringList&)> reveal, QWidget* parent = nullptr);

    // Called with the item's id and whether its check box is now on.
    std::function<void(const QUuid&, bool)> onSelectionChanged;

    const AppUninstallItem& item() const { return item_; }
    bool isItemEnabled() const { return enabled_; }
    void setItemEnabled(bool enabled);

    ElidedLabel* titleLabel() const { return titleLabel_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    // Whether the item itself is a symbolic link, as the row found it.
    bool isLink() const { return isLink_; }

    // The picture beside the name: the link icon for a symbolic link, the folder icon for
    // folders, the file's own icon else.
    static QImage itemIcon(const AppUninstallItem& item, int pixelLength);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppUninstallItem item_;
    int contentLeadingInset_;
    bool enabled_ = true;
    bool isLink_ = false;
    QCheckBox* checkbox_;
    QLabel* iconView_;
    ElidedLabel* titleLabel_;
    ElidedLabel* pathLabel_;
    QLabel* sizeLabel_;
    QToolButton* revealButton_;
};

} // namespace ambrix
