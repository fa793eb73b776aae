#pragma once

#include <QString>
#include <QUrl>

namespace ambrix::platform {

// Path spelling rules shared by everything that compares application paths: lexical only, so a
// symbolic link is never resolved and nothing on disk is consulted.
namespace BundlePaths {

// An absolute path with "." and ".." folded, repeated and trailing "/" removed ("/" stays "/").
// A relative path is taken from the current folder; ".." above the root stays at the root.
// Empty gives empty.
QString standardized(const QString& path);
// The standardized path of a local file URL; empty for any other URL.
QString standardized(const QUrl& url);

// True when `path` equals `folder` or lies below it ("/a/bc" is not inside "/a/b"); both are
// compared as given, case-sensitively.
bool isSameOrInside(const QString& path, const QString& folder);

// The last path component without trailing "/".
QString lastComponent(const QString& path);
// The text after the last "." of the last component, when that dot is not its first character
// and something follows it ("Tool 2.5" → "5", ".hidden" → "", "Foo." → "").
QString pathExtension(const QString& path);
// `name` without the ".app" that ends it (case-sensitive, as the scan's test for a bundle);
// unchanged when it has none or is nothing but ".app". Only the extension of an application is
// ever taken off a name: the ".5" of "Tool 2.5" is part of the name, not a file type.
QStringView deletingApplicationExtension(QStringView name);

// A file URL for a path; folders get the trailing "/" that file URLs of folders carry.
QUrl fileUrl(const QString& path, bool isDirectory);

} // namespace BundlePaths

} // namespace ambrix::platform
