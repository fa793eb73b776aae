#pragma once

#include "app/KeySymbols.h"
#include "platform/anim/Layer.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QLabel;
class QPainter;
class QPushButton;
class QVBoxLayout;

namespace ambrix {

class AccessRows;
class GlobalShortcuts;
class GuideLane;
class MenuPicker;
class SettingsRow;
class SettingsSwitch;
class ShortcutRecorder;
struct PreferencesOperations;
struct PreferencesServices;

// Where one keycap of the guide draws: its cap, its glyph line (empty for a key without a glyph)
// and its name, with the fonts they are drawn in.
struct GuideKeycap {
    QRectF cap;
    QRectF glyphRect;
    QRectF nameRect;
    QFont glyphFont;
    QFont nameFont;
};

// The keycaps of a shortcut: the blank pair while there is none or one is being recorded, else
// one cap per entry with the clear badge over the last one's corner. Every name of a row is drawn
// in one font, and every cap is as wide as what it shows needs.
class GuideKeycaps : public QWidget {
    Q_OBJECT

public:
    explicit GuideKeycaps(QWidget* parent = nullptr);
    ~GuideKeycaps() override;

    // The keys switch (blank pair, caps, other caps) with a cross-fade on this spring.
    static constexpr double switchSpringResponse = 0.3;
    static constexpr double switchSpringDampingFraction = 1.0;
    // The share of the new keys on screen: 1 at rest.
    double switchProgress() const;
    void setSymbols(const QList<DisplaySymbol>& symbols, bool blank);
    bool showsBlankKeys() const { return blank_ || symbols_.isEmpty(); }
    // The clear badge's rectangle (empty while the blank keys show).
    QRect badgeRect() const;
    // The caps of the keys shown now, as they are drawn (none while the blank keys show).
    QList<GuideKeycap> keycaps() const;
    static constexpr qreal capPadding = 8;

    QSize sizeHint() const override;

signals:
    void clearTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QRectF> capRects(const QList<DisplaySymbol>& symbols, bool blank) const;
    QList<GuideKeycap> keycaps(const QList<DisplaySymbol>& symbols) const;
    QRect badgeRect(const QList<DisplaySymbol>& symbols, bool blank) const;
    void paintKeys(QPainter& painter, const QList<DisplaySymbol>& symbols, bool blank);

    QList<DisplaySymbol> symbols_;
    bool blank_ = true;
    QList<DisplaySymbol> previousSymbols_;
    bool previousBlank_ = true;
    platform::Layer switchLayer_;
};

// The first-run guide: a card of two pages, a welcome and the setup of how the launcher opens
// (global shortcut, F4 key, trackpad pinch, hot corner) with two choices applied at the end
// (importing the system Launchpad's layout, starting at login). The trigger settings apply at
// once, as in the General page; finishing writes the login item and the first-launch flag, runs
// the import when asked, rescans, and then hands over to `onFinished` (which closes the window).
class GuideView : public QWidget {
    Q_OBJECT

public:
    GuideView(std::function<void()> onFinished, QWidget* parent = nullptr);
    GuideView(PreferencesServices& services, PreferencesOperations& operations, std::function<void()> onFinished,
              QWidget* parent = nullptr);
    ~GuideView() override;

    static constexpr int pageWidth = 440;
    static constexpr int cardHeight = 580;
    static constexpr int margin = 50;
    // How strongly the background picture shows inside the card: fainter in dark mode, where the
    // same colours stand out more.
    static constexpr double backgroundPictureOpacity(bool dark) { return dark ? 0.4 : 0.6; }

    // The elements that slide, each by idx × −pageWidth with its own spring delay (the spring:
    // response 0.8, critically damped).
    enum class Element { logo, title, tagline, shortcutBlock, form };
    static constexpr double pageSpringResponse = 0.8;
    static constexpr double pageSpringDampingFraction = 1.0;
    static double slideDelay(Element element);
    // The element's horizontal offset from where page 0 shows it, as on screen now (page 1's
    // elements start one page width to the right).
    double presentedOffset(Element element) const;
    // The element as laid out (its content moves inside it).
    QWidget* slidingContent(Element element) const;

    // The keycaps of the stored shortcut of `launchApp`.
    QList<DisplaySymbol> displaySymbols() const;
    static QList<DisplaySymbol> displaySymbols(const GlobalShortcuts& shortcuts);

    void toggleRecording();
    void clearShortcut();
    void shortcutDidChange();
    void grantAccessibility();
    void promptAccessibility();
    void applyHotCorner();
    void advance();
    // Ignored while the finish work runs.
    void finish();
    void refreshPreferencesData();

    // For tests and pictures.
    int pageIndex() const { return idx_; }
    bool isRecording() const { return recording_; }
    bool isLoading() const { return loading_; }
    const QList<DisplaySymbol>& keycaps() const { return hotKeyDisplaySymbol_; }
    GuideKeycaps* keycapView() const { return keycaps_; }
    ShortcutRecorder* recorder() const { return recorder_; }
    // The note under the record button while the shortcut does not work.
    QLabel* shortcutRefusalLabel() const { return shortcutRefusal_; }
    QPushButton* recordButton() const { return recordButton_; }
    QPushButton* bottomButton() const { return bottomButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    SettingsSwitch* importSwitch() const { return importSwitch_; }
    SettingsSwitch* loginSwitch() const { return loginSwitch_; }
    MenuPicker* hotCornerPicker() const { return hotCornerPicker_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildWelcomePage();
    QWidget* buildSetupPage();
    void refreshFromSettings();
    void refreshKeycaps();
    void refreshShortcutRefusal();
    void refreshBottomButton();
    void setLoading(bool loading);
    void closeGuide();

    PreferencesServices& services_;
    PreferencesOperations& operations_;
    std::function<void()> onFinished_;

    int idx_ = 0;
    bool startOnLogin_ = false;
    bool importData_ = false;
    bool recording_ = false;
    bool loading_ = false;
    bool finished_ = false;
    bool appeared_ = false;
    QList<DisplaySymbol> hotKeyDisplaySymbol_;

    void addLane(QVBoxLayout* column, Element element, QWidget* content, double home);
    GuideLane* lane(Element element) const;
    QList<GuideLane*> lanes_; // in Element order
    GuideKeycaps* keycaps_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    QLabel* shortcutRefusal_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* bottomButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    SettingsRow* hotCornerRow_ = nullptr;
    AccessRows* accessRows_ = nullptr;
    MenuPicker* hotCornerPicker_ = nullptr;
    SettingsSwitch* importSwitch_ = nullptr;
    SettingsSwitch* loginSwitch_ = nullptr;
};

} // namespace ambrix
