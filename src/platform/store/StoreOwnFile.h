#pragma once

#include "platform/store/StoreFileState.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ambrix::platform {

// The store's file as its connection last left it: which file it is, its metadata, and the
// digest of what it holds. The metadata tells cheaply that nothing changed; where it moved
// (touched, its mode changed, linked to, the same bytes written again), only the content tells
// whether the file is still the connection's own or another program wrote into it.
class StoreOwnFile {
public:
    // Takes the file at `path` as it is now as the connection's own (none when nothing is there).
    void remember(const QString& path);
    void forget();
    // Whether a file stood at the path when it was remembered.
    bool known() const { return state_ && state_->exists; }
    const std::optional<StoreFileState>& state() const { return state_; }
    // The mode a copy put in its place gets.
    mode_t mode() const { return known() ? state_->mode : 0644; }
    // What the file held when it was last taken as the connection's own.
    const QByteArray& digest() const { return digest_; }

    // Whether `now` (the file at the path) is this file holding what it held; its new metadata
    // is taken as its own when only that moved.
    bool holds(const StoreFileState& now);
    bool holdsNow() { return holds(StoreFileState::of(path_)); }
    // Whether the file at the path is this one but holds other content.
    bool writtenOver();
    // After a write of the connection's own into the file: it stays its own, with its new
    // metadata and content, only while it holds exactly `expected` (read twice around the digest,
    // so that a write landing meanwhile is not missed). Anything else was written by another
    // program and stays written over for the next look.
    bool adopt(const QByteArray& expected);
    // Takes the file's new metadata and content as its own unchecked: for a write of the
    // connection's own that nothing the program holds can be compared with.
    void takeAsIs();
    // The file must hold `digest` (what was put there): it is read again at the next look,
    // whatever its metadata says.
    void expect(const QByteArray& digest);

private:
    QString path_;
    std::optional<StoreFileState> state_;
    QByteArray digest_;
};

} // namespace ambrix::platform
