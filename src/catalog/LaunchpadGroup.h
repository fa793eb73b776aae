#pragma once

#include "app/SettingsEnums.h"
#include "catalog/LaunchpadApp.h"

#include <QList>
#include <QString>

#include <memory>

namespace ambrix {

class LaunchpadGroup;
using LaunchpadGroupPtr = std::shared_ptr<LaunchpadGroup>;

// One grid cell: a single application (not a folder, one application) or a folder of one or
// more applications. A reference type like LaunchpadApp: compared by identity, never copied,
// used on the main thread. Every field may be edited in place.
class LaunchpadGroup {
public:
    struct Fields {
        QString id;
        QString name;
        QList<LaunchpadAppPtr> apps;
        int order = 0;
        int page = 0;
        bool isFolder = false;
    };

    static LaunchpadGroupPtr make(Fields fields);
    // A new object with the same values (the applications themselves are shared): what a view
    // edits in place without touching the object the display model holds.
    LaunchpadGroupPtr copy() const { return make(fields_); }

    LaunchpadGroup(const LaunchpadGroup&) = delete;
    LaunchpadGroup& operator=(const LaunchpadGroup&) = delete;

    const QString& id() const { return fields_.id; }
    const QString& name() const { return fields_.name; }
    const QList<LaunchpadAppPtr>& apps() const { return fields_.apps; }
    QList<LaunchpadAppPtr>& apps() { return fields_.apps; }
    int order() const { return fields_.order; }
    int page() const { return fields_.page; }
    bool isFolder() const { return fields_.isFolder; }

    void setName(const QString& name);
    void setApps(QList<LaunchpadAppPtr> apps) { fields_.apps = std::move(apps); }
    void setOrder(int order) { fields_.order = order; }
    void setPage(int page) { fields_.page = page; }
    void setIsFolder(bool isFolder) { fields_.isFolder = isFolder; }

    // The title under the cell and in a folder's header: a folder's name when not empty; for a
    // single application its shown name; otherwise "Untitled". Cut to maxTitleLength
    // (ShownTitle.h): a folder may be named with megabytes, and its title is laid out as text.
    QString displayTitle() const;

    // The applications in the order a folder shows them, under the current sort settings.
    QList<LaunchpadAppPtr> displayApps() const;
    // The same for a given sort: by name, a stable sort of the shown names in the file
    // manager's order; any other sort keeps the stored order.
    QList<LaunchpadAppPtr> displayApps(SortByType sortBy, SortOrderType sortOrder) const;

private:
    explicit LaunchpadGroup(Fields fields);

    Fields fields_;
    // The name cut for its title, made when the name is set rather than at every title asked.
    QString boundedName_;
};

} // namespace ambrix
