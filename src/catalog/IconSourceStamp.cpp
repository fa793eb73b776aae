/*
 * Takes the stamps of an application's icon sources and writes them to, and reads them from, a
 * data stream. of() stamps the bundle folder, Info.plist, the Resources folder and any named icon
 * file through FileStamp::of. The stream operators handle the fields in one fixed order, and each
 * optional stamp is preceded by a flag saying whether it is present, so reading has to mirror
 * writing exactly.
 */
#include "catalog/IconSourceStamp.h"

namespace ambrix {

using platform::FileStamp;

namespace {

QDataStream& operator<<(QDataStream& out, const FileStamp& s)
{
    return out << s.device << s.inode << s.size << s.modifiedSeconds << s.modifiedNanoseconds << s.changedSeconds
               << s.changedNanoseconds;
}

QDataStream& operator>>(QDataStream& in, FileStamp& s)
{
    return in >> s.device >> s.inode >> s.size >> s.modifiedSeconds >> s.modifiedNanoseconds >> s.changedSeconds
           >> s.changedNanoseconds;
}

QDataStream& operator<<(QDataStream& out, const std::optional<FileStamp>& stamp)
{
    // An absent stamp is written as the single flag false.
    out << bool(stamp);
    return stamp ? out << *stamp : out;
}

QDataStream& operator>>(QDataStream& in, std::optional<FileStamp>& stamp)
{
    bool present = false;
    in >> present;
    // Resetting first means an absent stamp in the stream clears any value the target already
    // held.
    stamp.reset();
    if (present) {
        FileStamp read;
        in >> read;
        stamp = read;
    }
    return in;
}

} // namespace

std::optional<IconSourceStamp> IconSourceStamp::of(const QString& bundlePath, const QString& iconFile)
{
    const std::optional<FileStamp> bundle = FileStamp::of(bundlePath);
    // A missing bundle gives no stamp at all, while a missing Info.plist or Resources folder is
    // kept as an absent stamp.
    if (!bundle) {
        return std::nullopt;
    }
    IconSourceStamp stamp;
    stamp.bundle = *bundle;
    stamp.info = FileStamp::of(bundlePath + QStringLiteral("/Contents/Info.plist"));
    stamp.resources = FileStamp::of(bundlePath + QStringLiteral("/Contents/Resources"));
    if (!iconFile.isEmpty()) {
        stamp.iconFile = iconFile;
        stamp.icon = FileStamp::of(iconFile);
        // A named icon file that cannot be stamped fails the whole stamp, unlike the optional
        // parts of the bundle.
        if (!stamp.icon) {
            return std::nullopt;
        }
    }
    return stamp;
}

bool IconSourceStamp::isSettled() const
{
    // A file with no stamp counts as settled, and the bundle and Resources folder are not checked
    // at all.
    return (!info || info->isSettled(settleSeconds)) && (!icon || icon->isSettled(settleSeconds));
}

QDataStream& operator<<(QDataStream& out, const IconSourceStamp& stamp)
{
    // This order must stay the same as in the reader below, or files already written will no
    // longer read.
    return out << stamp.bundle << stamp.info << stamp.resources << stamp.iconFile << stamp.icon;
}

QDataStream& operator>>(QDataStream& in, IconSourceStamp& stamp)
{
    return in >> stamp.bundle >> stamp.info >> stamp.resources >> stamp.iconFile >> stamp.icon;
}

} // namespace ambrix
