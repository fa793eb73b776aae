#pragma once

#include <QString>

#include <optional>

namespace ambrix::platform {

enum class LinkHandling {
    // Report on the file a symbolic link points to.
    follow,
    // Report on the link itself (lstat semantics).
    noFollow,
};

enum class FileKind { regular, directory, symbolicLink, other };

// The dates the file system keeps for one item, in seconds since 1970 (the unit of Clock::now()).
struct FileDates {
    // The birth time when the file system records one, else the modification time.
    double creation = 0;
    double modification = 0;
    double access = 0;
    // False when `creation` fell back to the modification time.
    bool creationIsBirthTime = false;
    FileKind kind = FileKind::other;

    // Reads the dates of `path`. On failure returns nothing and stores the errno value in
    // `error` when given.
    static std::optional<FileDates> read(const QString& path, LinkHandling links, int* error = nullptr);
};

} // namespace ambrix::platform
