#pragma once

#include "platform/files/FileStamp.h"

#include <QDataStream>
#include <QString>

#include <optional>

namespace ambrix {

// The files an application's icon was loaded from, stamped when it was loaded: the bundle
// folder, its Contents/Info.plist (which names the icon file) and Contents/Resources folder, and
// the icon file that was decoded. A picture whose files still carry the stamps it was loaded with
// is the picture a load would give now; one whose icon file was rewritten in place (same inode,
// the folders untouched) is not, as its status-change time moved.
struct IconSourceStamp {
    platform::FileStamp bundle;
    std::optional<platform::FileStamp> info;
    std::optional<platform::FileStamp> resources;
    // Empty when the icon's provider did not name the file it decoded.
    QString iconFile;
    std::optional<platform::FileStamp> icon;

    bool operator==(const IconSourceStamp&) const = default;

    // A file changed less than this many seconds before it was stamped may change again within
    // the same tick of the file system's clock without its stamp showing it.
    static constexpr double settleSeconds = 2.0;

    // The stamps of the bundle at `bundlePath` (links followed) now, with those of `iconFile`
    // when one is named; none when the bundle, or the named icon file, is not there.
    static std::optional<IconSourceStamp> of(const QString& bundlePath, const QString& iconFile = {});

    // Whether the files that can be rewritten in place (Info.plist and the icon file) were last
    // changed at least settleSeconds before now.
    bool isSettled() const;
};

QDataStream& operator<<(QDataStream& out, const IconSourceStamp& stamp);
QDataStream& operator>>(QDataStream& in, IconSourceStamp& stamp);

} // namespace ambrix
