#pragma once

#include <QWidget>

namespace ambrix {

// The Advanced preference page. For now an empty form, so that the window has all five tabs.
class AdvancedTabView : public QWidget {
    Q_OBJECT

public:
    explicit AdvancedTabView(QWidget* parent = nullptr);
};

} // namespace ambrix
