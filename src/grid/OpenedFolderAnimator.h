#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <vector>

class QWidget;

namespace ambrix {

class FolderAnimationProxyHostView;
class GridHost;
class GridState;
class OpenedFolderController;
struct FolderAnimationGeometry;
struct FolderProxyItem;

// The opened folder's movements: the panel growing out of the folder tile and shrinking back,
// the grid behind it shrinking and fading, the floating title moving between the tile and the
// panel, and one proxy per application flying between the tile's previews and the panel's cells.
// Everything runs on the animation model for 0.28 s; frames are y-up in the grid view. It moves
// the folder controller's views and owns the proxies' host while a movement lasts; when a
// movement ends is the controller's. Main thread only.
class OpenedFolderAnimator {
public:
    OpenedFolderAnimator(GridState& state, GridHost& host, OpenedFolderController& folder);

    // The proxies' host for a movement (an earlier one goes), directly above the panel's outline,
    // under the floating title; the movement's end deletes it.
    FolderAnimationProxyHostView* makeProxyHost();

    // The proxies of an opening: from the tile's previews (`previewFrames` by application, else
    // the preview grid inside `sourceFrame`) to the panel's first places.
    std::vector<FolderProxyItem> makeOpenProxyItems(const LaunchpadGroupPtr& group,
                                                    const QHash<QString, QRectF>& previewFrames,
                                                    const QRectF& sourceFrame, FolderAnimationProxyHostView* host);
    // The proxies of a closing: from the cells in sight back to the tile's previews.
    std::vector<FolderProxyItem> makeCloseProxyItems(const QHash<QString, QRectF>& previewFrames,
                                                     FolderAnimationProxyHostView* host);
    // The panel grows from the tile's frame and corner radius to `panelFrame`, the title moves to
    // `targetTitle`, the backdrop fades in and the proxies fly.
    void runOpen(std::vector<FolderProxyItem>& items, const QRectF& sourceFrame, qreal sourceRadius,
                 const QRectF& panelFrame, const QRectF& targetTitle);
    // The panel shrinks back onto the tile, the title fades there, the backdrop fades out.
    void runClose(std::vector<FolderProxyItem>& items, const QRectF& folderFrame, qreal folderCornerRadius,
                  const QRectF& titleFrame);
    // The grid behind the panel shrinks and fades (opening) or comes back.
    void animateBase(bool opening);

private:
    qreal proxyScale() const;
    FolderAnimationGeometry cellGeometry(int index);
    QRectF estimatedIconFrame(int index) const;
    void animateProxyItem(FolderProxyItem& item);
    void animateTitle(bool resize, const QRectF& target, double alpha);
    void animateClipView(const QRectF& from, qreal fromRadius, const QRectF& to, qreal toRadius);
    void fadeBackdrop(double opacity);

    GridState& state_;
    GridHost& host_;
    OpenedFolderController& folder_;
    QPointer<FolderAnimationProxyHostView> proxyHost_;
};

} // namespace ambrix
