#pragma once

#include "catalog/AppRecord.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace ambrix {

class LaunchpadApp;
using LaunchpadAppPtr = std::shared_ptr<LaunchpadApp>;

// One application of the catalogue, in memory. A reference type: it lives behind a
// LaunchpadAppPtr, is compared by identity (pointer equality) and is never copied. Used on the
// main thread; one built on a background thread is destroyed on the main thread, except the
// scan's own (makeScanned).
//
// The fields set at creation never change; alias, order and hidden are edited in place by the
// display model. The six search keys and the three lower-cased names are derived from name,
// alias and defaultName as cut by boundedTitle(), and so is the shown name: the names are kept
// whole (the store gets them back as they came), but a name of megabytes never reaches text
// layout, transliteration or collation. The search keys are made at their first use (or by prepareSearchKeys(),
// which any thread may call): every scan and every reload builds every application, and making
// the keys of a thousand names would hold up the first picture that needs none of them.
class LaunchpadApp : public std::enable_shared_from_this<LaunchpadApp> {
public:
    // Every field but the search keys, which the model computes.
    struct Fields {
        QString id;
        QString name;
        QString defaultName;
        QString alias;
        int order = 0;
        bool hidden = false;
        QUrl url;
        bool isSourceUnavailable = false;
        QString bundleId;
        QString categoryType;
        std::optional<QDateTime> addedDate;
        std::optional<QDateTime> lastOpenedDate;
        QString bundleName;
        QString version;
        QString build;
    };

    static LaunchpadAppPtr make(Fields fields);
    // The same for an application of a scan, which the scanning thread makes, compares and
    // mostly drops again: it is freed on whichever thread lets it go last, so that a scan of a
    // thousand bundles does not queue a thousand releases in front of the main thread's work.
    static LaunchpadAppPtr makeScanned(Fields fields);

    // An application from its stored row. The dates come from the shared workspace (added falls
    // back to creation), defaultName from the file name at the row's URL (empty when nothing is
    // there), categoryType is empty. `listed`, when given, holds local paths known to be there,
    // spelled as the URL gives them (the last scan's items, ScannedItems): a row's item among
    // them is not looked up on disk.
    static LaunchpadAppPtr make(const AppRecord& record, bool isSourceUnavailable,
                                const QSet<QString>* listed = nullptr);

    LaunchpadApp(const LaunchpadApp&) = delete;
    LaunchpadApp& operator=(const LaunchpadApp&) = delete;

    const QString& id() const { return fields_.id; }
    const QString& name() const { return fields_.name; }
    const QString& defaultName() const { return fields_.defaultName; }
    const QString& alias() const { return fields_.alias; }
    int order() const { return fields_.order; }
    bool hidden() const { return fields_.hidden; }
    const QUrl& url() const { return fields_.url; }
    bool isSourceUnavailable() const { return fields_.isSourceUnavailable; }
    const QString& bundleId() const { return fields_.bundleId; }
    const QString& categoryType() const { return fields_.categoryType; }
    // Read from the file system at first use for an application built from its stored row: only
    // the date sorts need them, and a reload builds every application.
    const std::optional<QDateTime>& addedDate() const;
    const std::optional<QDateTime>& lastOpenedDate() const;
    const QString& nameFull() const { return searchKeys().nameFull; }
    const QString& nameAbbr() const { return searchKeys().nameAbbr; }
    const QString& aliasFull() const { return searchKeys().aliasFull; }
    const QString& aliasAbbr() const { return searchKeys().aliasAbbr; }
    const QString& defaultFull() const { return searchKeys().defaultFull; }
    const QString& defaultAbbr() const { return searchKeys().defaultAbbr; }
    // Makes the search keys now, unless they are made already. Safe on any thread, also while
    // the main thread reads them; setAlias() stays on the main thread.
    void prepareSearchKeys() const { (void)searchKeys(); }
    // The names lower-cased once here, not at every keystroke of a search (cut like the keys).
    const QString& nameLower() const { return nameLower_; }
    const QString& aliasLower() const { return aliasLower_; }
    const QString& defaultNameLower() const { return defaultNameLower_; }
    const QString& bundleName() const { return fields_.bundleName; }
    const QString& version() const { return fields_.version; }
    const QString& build() const { return fields_.build; }

    // Sets the alias ("" for none) and recomputes its keys and its lower-cased form.
    void setAlias(const QString& alias);
    void setOrder(int order) { fields_.order = order; }
    void setHidden(bool hidden) { fields_.hidden = hidden; }

    // The name shown and sorted by: the alias when not empty, else the name; cut to
    // maxTitleLength (ShownTitle.h) like every text that is laid out.
    const QString& shownName() const { return boundedAlias_.isEmpty() ? boundedName_ : boundedAlias_; }
    // The name cut the same way: what the search's results are sorted by.
    const QString& boundedName() const { return boundedName_; }

    // Opens the application through the shared workspace 0.05 s from now, on the main queue.
    // The application object stays alive until then. Failure is silent.
    void open();

    // Seconds between open() and the actual start.
    static constexpr double openDelay = 0.05;

private:
    struct Keys {
        QString nameFull;
        QString nameAbbr;
        QString aliasFull;
        QString aliasAbbr;
        QString defaultFull;
        QString defaultAbbr;
    };

    explicit LaunchpadApp(Fields fields);
    void loadDatesIfNeeded() const;
    // A search reads the keys of every application at every keystroke: once they are made, that
    // is one load here, not a call into the once-flag's machinery for each of the six.
    const Keys& searchKeys() const
    {
        return keysReady_.load(std::memory_order_acquire) ? keys_ : makeSearchKeys();
    }
    const Keys& makeSearchKeys() const;

    Fields fields_;
    mutable bool datesPending_ = false;
    mutable std::optional<QDateTime> addedDate_;
    mutable std::optional<QDateTime> lastOpenedDate_;
    mutable std::once_flag keysMade_;
    mutable std::atomic<bool> keysReady_ = false;
    mutable Keys keys_;
    QString boundedName_;
    QString boundedAlias_;
    QString boundedDefaultName_;
    QString nameLower_;
    QString aliasLower_;
    QString defaultNameLower_;
};

} // namespace ambrix
