#pragma once

#include <QWidget>

namespace ambrix {

// The Apps preference page. For now an empty form, so that the window has all five tabs.
class AppsTabView : public QWidget {
    Q_OBJECT

public:
    explicit AppsTabView(QWidget* parent = nullptr);
};

} // namespace ambrix
