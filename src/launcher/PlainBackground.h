#pragma once

#include "launcher/LaunchpadBackground.h"

#include <QPointer>
#include <QWidget>

namespace ambrix {

// The dark backdrop the launcher shows behind the grid when no picture is to be shown: a
// vertical gradient from slate to near black. Refreshing it changes nothing.
class PlainBackgroundView : public QWidget {
    Q_OBJECT

public:
    explicit PlainBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PlainBackground final : public LaunchpadBackground {
public:
    explicit PlainBackground(QWidget* parent);
    ~PlainBackground() override;

    QWidget* view() const override { return view_; }
    void refreshBackground(bool synchronous) override;
    int refreshCount() const { return refreshes_; }

private:
    QPointer<PlainBackgroundView> view_;
    int refreshes_ = 0;
};

} // namespace ambrix
