#pragma once

#include "catalog/LaunchpadApp.h"
#include "cells/CellPaintedView.h"
#include "platform/anim/Layer.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace ambrix {

// One application's icon inside an app tile. It takes the image from the icon repository (the
// memory cache at once, else a load), fades the first image in over 0.18 s, and never shows an
// image of an older request or of another application: every request carries a token and only
// a completion with the current token and the shown application's id may change the image.
// An application whose source folder is not mounted wears a white question-mark badge.
//
// The view keeps only a picture scaled to the icon's displayed size at the backing scale, so a
// turned or bouncing tile transforms a small picture and a thousand cells hold little memory;
// a new size or scale takes the full picture from the repository again (its memory cache at
// once, else a load) and scales it anew. While the view is hidden (its page out of view, the
// cell pooled, the window closed) it lets go of the picture and takes it back from the
// repository when it is shown or painted again.
//
// Main thread only.
class LaunchpadAppIconView : public CellPaintedView {
    Q_OBJECT

public:
    static constexpr double fadeInDuration = 0.18;
    static constexpr double openPulseDuration = 0.36;
    static constexpr double openPulseScale = 1.4;
    // The badge's edge as a share of the view's shorter side.
    static constexpr double badgeShare = 0.4;

    explicit LaunchpadAppIconView(QWidget* parent = nullptr);
    ~LaunchpadAppIconView() override;

    // Shows an application (null for none). The same application again (same id and the same
    // availability) keeps the image and starts no request; another one clears the image at once
    // and requests the new icon at the next layout.
    void configure(const LaunchpadAppPtr& app);
    // Forces a fresh load when the shown application's URL is in `urls`; an empty list reloads
    // every view. The image on screen stays until the new one replaces it (without a fade).
    void reloadIcon(const QList<QUrl>& urls);
    // The scale pulse that goes with opening the application.
    void playOpenAnimation();
    // A static copy for a drag preview, laid out at `frame` (Qt coordinates of the future parent):
    // same image, same opacity, same badge; it never requests an icon of its own.
    LaunchpadAppIconView* makeIconCopy(const QRectF& frame) const;

    const LaunchpadAppPtr& app() const { return app_; }
    // The image shown now, scaled to the displayed size; null when none.
    const QImage& currentResolvedImage() const { return currentResolvedImage_; }

    // While one is open, the pictures that tiles scale to their size are scaled together, on
    // several threads, when the last one closes instead of one after another as each tile lays
    // itself out: a page of tiles coming into view at once (the start's first page). Nothing is
    // painted in between, so no tile is seen with its unscaled picture. Main thread only.
    class DisplayPictureBatch {
    public:
        DisplayPictureBatch();
        ~DisplayPictureBatch();
        DisplayPictureBatch(const DisplayPictureBatch&) = delete;
        DisplayPictureBatch& operator=(const DisplayPictureBatch&) = delete;
    };
    // The picture with its transparent border that the last paint drew; null when none is kept.
    const QImage& borderedImage() const { return borderedImage_; }
    const QUuid& currentRequestToken() const { return currentRequestToken_; }
    bool isBadgeVisible() const { return !badgeHidden_; }
    // The badge picture last rendered (for tests and the drag copy).
    const QImage& badgeImage() const { return badgeImage_; }
    int badgeRenderCount() const { return badgeRenderCount_; }

    platform::Layer& imageLayer() { return imageLayer_; }
    const platform::Layer& imageLayer() const { return imageLayer_; }
    platform::Layer& unavailableBadge() { return unavailableBadge_; }

    // Lays out both layers and requests the icon when needed (also runs on every resize).
    void layoutIcon();
    // Lays the view out at its size and takes the icon from the repository's memory cache now,
    // hidden or not: a cell made ahead of the update that shows it comes with its picture. An
    // icon not in the cache yet is left for later.
    void prepareCachedPicture();
    // The backing scale used for pictures: the window's screen, else the primary screen, else 2.
    qreal backingScale() const;

    void paintContent(QPainter& painter) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void requestIcon(bool forceReload);
    void applyIcon(const QImage& image, bool animated);
    // `source` fitted into the image layer's bounds at the backing scale (as is while the layer
    // has no size yet); records what it was scaled for.
    QImage displayPicture(const QImage& source);
    // The picture scaled to `pixels` as the tile shows it.
    static QImage scaledPicture(const QImage& source, const QSize& pixels);
    bool isScaledForCurrentBounds() const;
    // Whether the view or an ancestor below its window is hidden (the window itself may be).
    bool isHiddenInWindow() const;
    // Scales the picture again after a change of size or scale, from the full picture.
    void rescaleIcon();
    // The full picture from the repository (its memory cache at once, else a load), scaled.
    void fetchDisplayPicture();
    // Lets go of the picture (the view is out of view); the repository gives it back when the
    // view is shown or painted again.
    void releasePicture();
    // Takes back the picture let go while hidden.
    void restoreReleasedIcon();
    void clearIcon();
    void updateUnavailableBadge();
    void layoutUnavailableBadge(const QRectF& bounds);
    // The badge's picture for the icon's bounds, drawn again only for a new size or scale.
    void renderUnavailableBadge(const QRectF& bounds);

    platform::Layer imageLayer_;
    platform::Layer unavailableBadge_;
    bool badgeHidden_ = true;
    QImage badgeImage_;
    qreal renderedUnavailableBadgePointSize_ = 0;
    qreal renderedUnavailableBadgeScale_ = 0;
    int badgeRenderCount_ = 0;
    LaunchpadAppPtr app_;
    QUuid currentRequestToken_;
    std::optional<QString> lastLoadedCacheKey_;
    std::optional<QString> configuredAppId_;
    bool configuredSourceUnavailable_ = false;
    QImage currentResolvedImage_;
    // currentResolvedImage_ with one transparent pixel round it, so a turned icon keeps soft edges
    // from the smooth transform alone and is drawn without the much slower antialiased fill.
    QImage borderedImage_;
    qint64 borderedSourceKey_ = 0;
    // What currentResolvedImage_ was scaled for; an empty size while it is the full picture.
    QSizeF scaledForSize_;
    qreal scaledForScale_ = 0;
    bool layoutPending_ = false;
    // The picture was let go while hidden; the fade and the opacity stay as they were.
    bool pictureReleased_ = false;
};

} // namespace ambrix
