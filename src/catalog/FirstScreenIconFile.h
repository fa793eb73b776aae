#pragma once

#include "catalog/IconSourceStamp.h"
#include "catalog/LaunchpadApp.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace ambrix {

class AppIconRepository;

// The icons of the first screen of the last start, as the icon repository keeps them (rendered,
// premultiplied), in one file of the cache folder: the next start shows them without reading
// and decoding an icon file for each.
//
// Each entry is kept with the stamps its files had when its picture was loaded (the bundle
// folder, its Contents/Info.plist and Contents/Resources folder, and the icon file that was
// decoded; see IconSourceStamp): an entry any of whose files changed since is not used. The file
// is written whole beside itself and renamed over the old one; one that cannot be read as a whole
// is ignored (and then replaced by the next write). Safe on any thread; nothing is shared.
class FirstScreenIconFile {
public:
    struct Entry {
        // The repository's icon key: the bundle's standardized path.
        QString key;
        IconSourceStamp stamp;
        QImage image;
    };

    // At most this many entries are written (the first ones given); the rest are left out.
    static constexpr qsizetype maxEntries = 160;

    // "$XDG_CACHE_HOME/app.veltrano.Ambrix/FirstScreenIcons.cache"; empty without a cache folder.
    static QString standardPath();

    // `pixelLength` is the side of every image kept: entries of another size are neither written
    // nor read.
    FirstScreenIconFile(QString path, int pixelLength);

    const QString& path() const { return path_; }

    // The entries whose bundle still has the stamps they were written with, in the written
    // order. Empty when there is no file or it cannot be read.
    QList<Entry> read() const;

    // Replaces the file with these entries (images of another size or format are left out).
    // False when it could not be written.
    bool write(const QList<Entry>& entries) const;

private:
    QString path_;
    int pixelLength_;
};

// The first screen's icons between two starts, for one icon repository and one file.
//
// preload() reads the file on the repository's loading queue, ahead of every load asked for
// after it, and puts the icons still valid into the repository's memory cache: the first cells
// find them there and no icon file is decoded for them (a load asked for before the file was
// read decodes as always). keep() names the applications whose icons the first screen shows;
// `delay` seconds later, on the loading queue, those of their icons that the memory cache holds
// with the stamps they were loaded with (AppIconRepository::loadedIcon: placeholders and
// pictures of unknown files excepted) are written to the file with those stamps, unless they
// are the ones the file gave. Only the first call of each counts. Main thread.
class FirstScreenIcons {
public:
    // Over AppIconRepository::shared() and FirstScreenIconFile::standardPath().
    static FirstScreenIcons& shared();

    FirstScreenIcons(std::shared_ptr<AppIconRepository> repository, QString file);

    void preload();
    void keep(const QList<LaunchpadAppPtr>& apps, double delay = writeDelay);
    static constexpr double writeDelay = 3.0;

    // The keys the file gave at the preload (once it has run on the loading queue).
    QSet<QString> preloadedKeys() const;

private:
    struct State;

    std::weak_ptr<AppIconRepository> repository_;
    std::shared_ptr<State> state_;
    bool preloadStarted_ = false;
    bool kept_ = false;
};

} // namespace ambrix
