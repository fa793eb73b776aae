/*
 * Keeps the tile a plug-in draws and the plug-in that draws it. HostedDockTile records the content
 * image and the display() count, and paints its picture by fitting the content image, or else the
 * application icon, into a transparent canvas of the tile's size. DockTileHost loads the plug-in
 * library through QPluginLoader and checks that its root object is a DockTilePlugIn. It then hands
 * that plug-in each tile that serve() makes and takes the tile back on stop() or destruction. A
 * tile served before load() is made but reaches no plug-in.
 */
#include "platform/docktile/DockTileHost.h"

#include <QFileInfo>
#include <QPainter>

namespace ambrix::platform {

// --- HostedDockTile ---

HostedDockTile::HostedDockTile(QSize size, int systemMajorVersion)
    : size_(size.isValid() && !size.isEmpty() ? size : QSize(kDefaultSide, kDefaultSide)),
      systemMajorVersion_(systemMajorVersion)
{
}

void HostedDockTile::display()
{
    // The count rises and displayed_ is replaced before onDisplay runs, so the callback sees the
    // new picture.
    ++displayCount_;
    displayed_ = render();
    if (onDisplay) {
        onDisplay();
    }
}

QImage HostedDockTile::displayed() const
{
    // Before any display() there is no stored picture, so the live rendering stands in.
    return displayCount_ > 0 ? displayed_ : render();
}

QImage HostedDockTile::render() const
{
    QImage canvas(size_, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QImage& source = contentImage_.isNull() ? applicationIcon_ : contentImage_;
    if (source.isNull()) {
        return canvas;
    }
    // Like an image view: the whole picture, kept in proportion and centred.
    const QSize fitted = source.size().scaled(size_, Qt::KeepAspectRatio);
    // For example, a 128×128 tile and a 200×100 source give a fitted size of 128×64, drawn at (0,
    // 32).
    const QRect target(QPoint((size_.width() - fitted.width()) / 2, (size_.height() - fitted.height()) / 2), fitted);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, source);
    return canvas;
}

// --- DockTileHost ---

DockTileHost::~DockTileHost()
{
    // The plug-in's subscriptions hold the tile; let it let go of them before the host goes.
    if (plugIn_ && tile_) {
        plugIn_->setDockTile(nullptr);
    }
}

bool DockTileHost::load(const QString& path, QString* error)
{
    // Always returns false; the reason is written only when the caller passed somewhere to put it.
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (plugIn_) {
        return fail(QStringLiteral("a plug-in is already loaded"));
    }
    if (!QFileInfo(path).isFile()) {
        return fail(QStringLiteral("no plug-in library at %1").arg(path));
    }
    loader_.setFileName(QFileInfo(path).absoluteFilePath());
    QObject* instance = loader_.instance();
    if (!instance) {
        return fail(loader_.errorString());
    }
    // qobject_cast gives nullptr when the root object does not implement the declared interface.
    plugIn_ = qobject_cast<DockTilePlugIn*>(instance);
    if (!plugIn_) {
        return fail(QStringLiteral("%1 is not a Dock tile plug-in").arg(path));
    }
    return true;
}

std::shared_ptr<HostedDockTile> DockTileHost::serve(QSize size, int systemMajorVersion)
{
    tile_ = std::make_shared<HostedDockTile>(size, systemMajorVersion);
    if (plugIn_) {
        plugIn_->setDockTile(tile_);
    }
    return tile_;
}

void DockTileHost::stop()
{
    if (plugIn_) {
        plugIn_->setDockTile(nullptr);
    }
    // With tile_ cleared, the destructor does not hand nullptr to the plug-in a second time.
    tile_.reset();
}

bool DockTileHost::savePng(const HostedDockTile& tile, const QString& path)
{
    // Renders the current content rather than what the last display() showed.
    return tile.render().save(path, "PNG");
}

} // namespace ambrix::platform
