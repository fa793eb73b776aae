#pragma once

#include "platform/anim/Layer.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QStackedWidget;
class QToolButton;

namespace ambrix {

// The content of the preferences window: the bar of five tab buttons and the page of the
// selected tab below it. Pages are built the first time their tab is shown. The window keeps its
// width and follows the height of the selected page: at once when the page's own height changes,
// animated over 0.24 s when a tab button is clicked.
class PreferencesViewController : public QWidget {
    Q_OBJECT

public:
    explicit PreferencesViewController(std::function<QWidget*(int index)> pageFactory = nullptr,
                                       QWidget* parent = nullptr);
    ~PreferencesViewController() override;

    static constexpr int toolbarHeight = 58;
    static constexpr double tabSwitchAnimationDuration = 0.24;
    static constexpr int appsTabIndex = 2;
    static constexpr int tabCount = 5;

    int selectedTabIndex() const { return selectedTabIndex_; }
    bool isAdjustingWindowHeight() const { return isAdjustingWindowHeight_; }
    std::optional<double> lastMeasuredContentHeight() const { return lastMeasuredContentHeight_; }
    // The page built for a tab, or null.
    QWidget* page(int index) const { return tabControllers_.value(index); }
    QList<int> builtPages() const { return tabControllers_.keys(); }
    QWidget* toolbar() const { return toolbar_; }

    // A tab button's click: selects, builds and shows the page, then fits the height animated.
    void selectTab(int index);
    // Builds the page of a tab when it does not exist yet.
    void showTab(int index);
    // Removes and releases every page.
    void tearDownTabs();
    // The selected page's height, measured after a layout; none when it has no view or measures 0.
    std::optional<double> measureContentHeight(int index);
    // Fits the window to a page's height (or to `contentHeight`), keeping its top edge.
    void fitWindowHeight(int index, bool animated, std::optional<double> contentHeight = std::nullopt);
    // A page laid itself out: refits the window at once when the height changed by more than 0.5.
    void pageDidLayout(int index);

    // The standard page of a tab: 1 Interface, 2 Apps, 3 Advanced, 4 About, anything else General.
    static QWidget* makeTabController(int index);
    static QString tabTitle(int index);
    static QString tabImageName(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupToolbar();
    QToolButton* makeTabButton(const QString& imageName, const QString& title, int index);
    void restyleButtons();
    void setupTabView();
    double fittingHeight(QWidget* page) const;
    void viewDidAppear();
    // The window's title is the selected tab's.
    void nameWindowAfterTab();

    std::function<QWidget*(int)> pageFactory_;
    QWidget* toolbar_ = nullptr;
    QFrame* separator_ = nullptr;
    QStackedWidget* tabView_ = nullptr;
    QList<QWidget*> placeholders_;
    QMap<int, QToolButton*> buttons_;
    int selectedTabIndex_ = 0;
    bool isAdjustingWindowHeight_ = false;
    std::optional<double> lastMeasuredContentHeight_;
    QMap<int, QPointer<QWidget>> tabControllers_;
    platform::Layer heightLayer_;
};

} // namespace ambrix
