/*
 * Tracks the store's file by its remembered stat state and content digest. holds compares metadata
 * first and reads the content only when the metadata moved. adopt, takeAsIs and expect update what
 * is remembered after the connection's own writes.
 */
#include "platform/store/StoreOwnFile.h"

namespace ambrix::platform {

void StoreOwnFile::remember(const QString& path)
{
    path_ = path;
    state_ = StoreFileState::of(path);
    // The digest is empty when the file is absent or unreadable; holds then refuses any change of
    // metadata.
    digest_ = StoreFileState::digestOf(path);
}

void StoreOwnFile::forget()
{
    path_.clear();
    state_.reset();
    digest_.clear();
}

bool StoreOwnFile::holds(const StoreFileState& now)
{
    // Nothing remembered, or another device and inode (the file was replaced or deleted): it is
    // not this file.
    if (!state_ || !now.sameFile(*state_)) {
        return false;
    }
    // Identical metadata: the content is not read.
    if (now == *state_) {
        return true;
    }
    if (digest_.isEmpty() || StoreFileState::digestOf(path_) != digest_) {
        return false;
    }
    // Read again after the digest: what it holds did not move while it was read.
    if (StoreFileState::of(path_) != now) {
        return false;
    }
    // The new metadata is kept, so the next look that finds it unchanged skips the read.
    state_ = now;
    return true;
}

bool StoreOwnFile::writtenOver()
{
    if (!known()) {
        return false;
    }
    const StoreFileState now = StoreFileState::of(path_);
    // sameFile is required, so a file replaced at the path does not count as written over.
    return now.sameFile(*state_) && !holds(now);
}

bool StoreOwnFile::adopt(const QByteArray& expected)
{
    if (!known() || expected.isEmpty()) {
        return false;
    }
    const StoreFileState now = StoreFileState::of(path_);
    if (!now.sameFile(*state_)) {
        return false;
    }
    // The file is stated again after hashing, so a write that lands during the read shows up as
    // moved size or times.
    if (StoreFileState::digestOf(path_) != expected || StoreFileState::of(path_) != now) {
        return false;
    }
    state_ = now;
    digest_ = expected;
    return true;
}

void StoreOwnFile::takeAsIs()
{
    const StoreFileState now = StoreFileState::of(path_);
    // Nothing is taken when nothing was remembered or the path now names another file.
    if (state_ && now.sameFile(*state_)) {
        state_ = now;
        digest_ = StoreFileState::digestOf(path_);
    }
}

void StoreOwnFile::expect(const QByteArray& digest)
{
    // An equal digest leaves the metadata trusted, so no read is forced.
    if (!known() || digest_ == digest) {
        return;
    }
    digest_ = digest;
    // No stat gives this time: the next look reads the content.
    state_->modified = -1;
}

} // namespace ambrix::platform
