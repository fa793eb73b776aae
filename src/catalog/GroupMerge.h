#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QList>
#include <QString>

#include <optional>

namespace ambrix {

// What dropping one cell onto another makes of them, wherever the drop is carried out: on the
// grid's cells while the drop settles, in the display model and in the store. One rule, so that
// the screen and the disk cannot disagree:
//   - the target survives (its id, page and order); the source is deleted, emptied of its items;
//   - the target is a folder afterwards: a single-application cell becomes one named "Untitled",
//     a folder keeps its name (an empty one included);
//   - the folder holds the target's items in their order, then the source's in theirs;
//   - a cell dropped on itself (same id) changes nothing.
// `Item` is whatever the caller holds the applications as (model objects, store rows, ids).
namespace GroupMerge {

template <typename Item>
struct Side {
    QString id;
    bool isFolder = false;
    QString name;
    QList<Item> items;
};

template <typename Item>
struct Result {
    // The surviving cell (the target) and the one that goes (the source).
    QString keptId;
    QString removedId;
    // The target was a single-application cell: its folder flag and name change.
    bool becameFolder = false;
    // The target's name afterwards.
    QString name;
    QList<Item> items;
};

// The name a single-application cell takes when a drop turns it into a folder.
QString untitledFolderName();

template <typename Item>
std::optional<Result<Item>> merge(const Side<Item>& source, const Side<Item>& target, const QString& untitledName)
{
    if (source.id == target.id) {
        // A cell merged into itself would be deleted with its applications stranded.
        return std::nullopt;
    }
    Result<Item> result;
    result.keptId = target.id;
    result.removedId = source.id;
    result.becameFolder = !target.isFolder;
    result.name = target.isFolder ? target.name : untitledName;
    result.items = target.items + source.items;
    return result;
}

template <typename Item>
std::optional<Result<Item>> merge(const Side<Item>& source, const Side<Item>& target)
{
    return merge(source, target, untitledFolderName());
}

// The rule on the display model's cells and the grid's copies of them.
Side<LaunchpadAppPtr> sideOf(const LaunchpadGroup& group);
// Gives `target` the merged cell's folder flag, name and applications.
void apply(const Result<LaunchpadAppPtr>& result, LaunchpadGroup& target);

} // namespace GroupMerge

} // namespace ambrix
