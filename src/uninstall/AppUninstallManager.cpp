/*
 * Finds the files an application leaves on disk and moves them to the trash. A scan starts from an
 * AppIdentity and turns its identifier, names, bundle file name and executable into tokens. It
 * then gathers paths in three passes: the application path itself, fixed candidate names under the
 * Library and XDG folders, and the listing of every search root, matched by identifier or token.
 * Each path passes appendExisting, which drops missing, duplicate and refused paths, before
 * makeItem sizes and categorizes it and sortItems orders the list. removeItems then trashes the
 * chosen items one by one, retrying some errors and collecting the rest as failures. All file
 * existence checks, trashing, logging and waiting in removal go through the injected Environment,
 * so another Environment can replace the system one.
 */
#include "uninstall/AppUninstallManager.h"

#include "catalog/LaunchpadApp.h"
#include "catalog/LocalizedCompare.h"
#include "platform/bundle/BundleReader.h"
#include "platform/files/Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unicode/uloc.h>

namespace ambrix {

namespace {

// lstat, not stat: a dangling symbolic link still counts as existing, and a link is never followed
// to its target.
bool lexists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isLetterOrNumber(QChar character)
{
    return character.isLetterOrNumber();
}

QString withoutExtension(const QString& fileName)
{
    // Only a dot after the first character splits: "notes.txt" gives "notes", while ".bashrc" and
    // "README" come back whole; only the last extension goes, so "a.tar.gz" gives "a.tar".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString lastComponent(const QString& path)
{
    QString cleaned = path;
    // Trailing slashes are dropped first, so "/opt/Editor.app/" gives "Editor.app"; a lone "/" is
    // kept and then yields an empty string, and a path with no slash comes back whole.
    while (cleaned.size() > 1 && cleaned.endsWith(u'/')) {
        cleaned.chop(1);
    }
    return cleaned.mid(cleaned.lastIndexOf(u'/') + 1);
}

bool beginsWithFolder(const QString& path, const QString& folder)
{
    // The added slash keeps a sibling with a longer name from matching: "/a/Caches2/x" is not
    // under "/a/Caches". An empty folder matches nothing, so an unset XDG path never claims every
    // absolute path.
    return !folder.isEmpty() && path.startsWith(folder + u'/');
}

} // namespace

AppIdentity AppIdentity::of(const LaunchpadApp& app)
{
    return {app.url(), app.bundleId(), app.name(), app.defaultName(), app.alias(), app.bundleName()};
}

AppUninstallManager::Environment AppUninstallManager::systemEnvironment()
{
    Environment environment;
    environment.paths = UninstallPaths::system();
    environment.log = [](const QString& message, LogLevel level) { LogManager::shared().log(message, level); };
    // removeItems asks this whether an item is still there, so a dangling link counts as present
    // and is still trashed.
    environment.exists = lexists;
    const QString dataHome = environment.paths.dataHome;
    // dataHome is copied into the lambda here, so later changes to environment.paths do not move
    // the trash; only the error code is returned, and removeItems reads 0 as success.
    environment.moveToTrash = [dataHome](const QString& path) { return platform::Trash::moveToTrash(path, dataHome).error; };
    environment.wait = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    // One AdministratorTrash is held by a shared pointer captured by value, so every copy of the
    // returned Environment calls the same instance.
    const auto administrator = std::make_shared<AdministratorTrash>(
        AdministratorTrash::systemEnvironment(environment.paths, environment.log));
    environment.administratorTrash = [administrator](const QString& path) { return administrator->moveToTrash(path); };
    return environment;
}

AppUninstallManager& AppUninstallManager::shared()
{
    // A function-local static: built once, on the first call, with the system environment, and
    // kept for the life of the program; any other environment needs the public constructor.
    static AppUninstallManager manager(systemEnvironment());
    return manager;
}

AppUninstallManager::AppUninstallManager(Environment environment)
    : environment_(std::move(environment))
{
}

// ---- identity ----

void AppUninstallManager::insertIdentityToken(QStringList& tokens, const QString& value, TokenRule rule)
{
    // The value must pass every filter below to become a token. All tests use the lower-case form,
    // but the stored token keeps its original case. A value shorter than two characters after
    // trimming is dropped.
    const QString trimmed = value.trimmed();
    if (trimmed.size() < 2) {
        return;
    }
    // Tokens become file names below the Library folders: nothing that could name another folder.
    if (trimmed.contains(u'/') || trimmed.contains(QChar(0)) || trimmed == QStringLiteral(".")
        || trimmed == QStringLiteral("..")) {
        return;
    }
    const QString lower = trimmed.toLower();
    for (const char* stopWord : identityStopWords) {
        if (lower == QLatin1String(stopWord)) {
            return;
        }
    }
    // An all-digit value such as "100" is never a token, under either rule.
    if (std::all_of(lower.begin(), lower.end(), [](QChar character) { return character.isNumber(); })) {
        return;
    }
    // "com", "org", "de"…: the first label of every other vendor's identifier, never one's own.
    if (isGenericLabel(lower)) {
        return;
    }
    // Three characters or fewer with no dot are dropped only under the identifier rule: an
    // executable named "run" adds nothing, while a display name "Run" is kept.
    if (rule == TokenRule::identifier && lower.size() <= 3 && !lower.contains(u'.')) {
        return;
    }
    // Duplicates are compared case-sensitively, so "Editor" and "editor" can both be kept.
    if (!tokens.contains(trimmed)) {
        tokens.append(trimmed);
    }
}

bool AppUninstallManager::isGenericLabel(const QString& value)
{
    const QString lower = value.toLower();
    // Only two or three ASCII letters can be a generic label; anything else, such as "app1" or
    // "abcd", returns false before the set is built or searched.
    if (lower.size() < 2 || lower.size() > 3
        || !std::all_of(lower.begin(), lower.end(), [](QChar c) { return c >= u'a' && c <= u'z'; })) {
        return false;
    }
    // The set is built once, on the first call that gets this far, from the fixed list plus ICU's
    // country list, lower-cased to match the value.
    static const QSet<QString> labels = [] {
        // The generic top-level labels of two or three letters that identifiers begin with…
        QSet<QString> set = {QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"), QStringLiteral("edu"),
                             QStringLiteral("gov"), QStringLiteral("mil"), QStringLiteral("int"), QStringLiteral("biz"),
                             QStringLiteral("app"), QStringLiteral("dev"), QStringLiteral("pro"), QStringLiteral("xyz"),
                             QStringLiteral("top"), QStringLiteral("io"), QStringLiteral("uk"), QStringLiteral("eu")};
        // …and every country's, which are the ISO 3166 country codes.
        for (const char* const* country = uloc_getISOCountries(); country && *country; ++country) {
            set.insert(QString::fromLatin1(*country).toLower());
        }
        return set;
    }();
    return labels.contains(lower);
}

std::optional<QString> AppUninstallManager::bundleExecutableName(const QString& bundlePath)
{
    // Reads Contents/Info.plist below the bundle; a missing or unreadable dictionary, a value that
    // is not a string, or a blank value all give nullopt.
    const auto dictionary = platform::BundleReader::readInfoDictionary(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!dictionary) {
        return std::nullopt;
    }
    const QVariant value = dictionary->value(QString::fromLatin1(platform::InfoKeys::executable));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The executable may carry a path or an extension: "bin/Editor.sh" yields "Editor".
    return withoutExtension(lastComponent(trimmed));
}

QStringList AppUninstallManager::identityTokens(const AppIdentity& app) const
{
    QStringList tokens;
    // Insertion order becomes candidate order later: identifier first, then the names, then the
    // bundle file name and executable. The bundle id uses the identifier rule, so a short one
    // without a dot is dropped.
    insertIdentityToken(tokens, app.bundleId, TokenRule::identifier);
    insertIdentityToken(tokens, app.name, TokenRule::name);
    insertIdentityToken(tokens, app.defaultName, TokenRule::name);
    insertIdentityToken(tokens, app.shownName(), TokenRule::name);
    insertIdentityToken(tokens, app.bundleName, TokenRule::name);
    // The bundle's file name without its extension ("/opt/Editor.app" gives "Editor") goes under
    // the identifier rule, so a three-letter one is dropped.
    insertIdentityToken(tokens, withoutExtension(lastComponent(app.url.toLocalFile())), TokenRule::identifier);
    if (const auto executable = bundleExecutableName(app.url.toLocalFile())) {
        insertIdentityToken(tokens, *executable, TokenRule::identifier);
    }
    return tokens;
}

QStringList AppUninstallManager::directCandidatePaths(const QStringList& tokens) const
{
    struct Pattern {
        QString folder;
        QString suffix;
    };
    QList<Pattern> patterns;
    // Both Library roots get the same sub-folders, the user's first, so its candidates come first
    // for every token.
    for (const QString& library : {environment_.paths.userLibrary(), environment_.paths.systemLibrary}) {
        for (const char* sub : {"Application Support", "Caches", "Containers", "Group Containers", "HTTPStorages", "Logs",
                                "WebKit", "Application Scripts"}) {
            patterns.append({library + u'/' + QLatin1String(sub), QString()});
        }
        // These two folders hold files named after the token with a fixed ending, e.g. token
        // "org.example.editor" gives ".../Preferences/org.example.editor.plist".
        patterns.append({library + QStringLiteral("/Preferences"), QStringLiteral(".plist")});
        patterns.append({library + QStringLiteral("/Saved Application State"), QStringLiteral(".savedState")});
    }
    const UninstallPaths& paths = environment_.paths;
    for (const QString& folder : {paths.configHome, paths.dataHome, paths.cacheHome, paths.stateHome}) {
        // An XDG folder is used only when UninstallPaths allows it to be searched; there the token
        // is taken as a whole name with no ending.
        if (paths.isSearchableXdgFolder(folder)) {
            patterns.append({folder, QString()});
        }
    }
    if (paths.isSearchableXdgFolder(paths.configHome)) {
        // Autostart entries are tried only when the config home is searchable, and always with
        // ".desktop" appended.
        patterns.append({paths.autostart(), QStringLiteral(".desktop")});
    }

    QStringList candidates;
    // The Library folders first for every token, in the fixed order of the patterns.
    for (const Pattern& pattern : patterns) {
        // An empty folder yields no candidates.
        if (pattern.folder.isEmpty()) {
            continue;
        }
        const QString folder = QDir::cleanPath(pattern.folder);
        for (const QString& token : tokens) {
            const QString name = token + pattern.suffix;
            const QString candidate = QDir::cleanPath(folder + u'/' + name);
            // A candidate that would leave its folder is never tried, whatever the token holds.
            if (QFileInfo(candidate).absolutePath() != folder || QFileInfo(candidate).fileName() != name) {
                continue;
            }
            candidates.append(candidate);
        }
    }
    return candidates;
}

// ---- matching ----

QStringList AppUninstallManager::listedNames(const QString& folder) const
{
    QStringList names;
    // A missing folder gives an empty list with no log; a folder that is a link passes lexists and
    // is then followed by opendir.
    if (folder.isEmpty() || !lexists(folder)) {
        return names;
    }
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    // Only a failed open is logged, with the errno text; the scan goes on with no names from this
    // folder.
    if (!directory) {
        environment_.log(QStringLiteral("Uninstall scan failed to read directory=") + folder + QStringLiteral(", error=")
                             + QString::fromLocal8Bit(std::strerror(errno)),
                         LogLevel::warning);
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        // Names starting with a dot are skipped, which also drops "." and "..", so a listing never
        // matches a hidden entry.
        if (!name.startsWith(u'.')) {
            names.append(name);
        }
    }
    ::closedir(directory);
    return names;
}

AppUninstallManager::XdgIdentity AppUninstallManager::xdgIdentity(const AppIdentity& app) const
{
    XdgIdentity identity;
    identity.tokens = identityTokens(app);
    // The last label of the identifier becomes one more token: "org.example.Editor" adds "Editor".
    // A single-label identifier adds nothing, and insertIdentityToken still drops a short or
    // generic last label.
    const QStringList labels = app.bundleId.split(u'.', Qt::SkipEmptyParts);
    if (labels.size() > 1) {
        insertIdentityToken(identity.tokens, labels.last(), TokenRule::identifier);
    }
    identity.bundleId = app.bundleId.trimmed();
    identity.bundlePath = QDir::cleanPath(app.url.toLocalFile());
    return identity;
}

QString AppUninstallManager::wholeNameKey(const QString& text)
{
    // Case and the separators space, underscore and dot are evened out, so "My App", "my_app" and
    // "my.app" all give "my-app"; hyphens stay as they are.
    QString key = text.toLower();
    for (QChar& character : key) {
        if (character == u' ' || character == u'_' || character == u'.') {
            character = u'-';
        }
    }
    return key;
}

namespace {

// The file endings a program's own entry may carry after its name.
const QStringList& xdgFileEndings()
{
    // Endings are tried in this order, and only the first match is removed, in any letter case.
    static const QStringList endings = {QStringLiteral(".desktop"), QStringLiteral(".conf"), QStringLiteral(".json"),
                                        QStringLiteral(".ini"),     QStringLiteral(".log"),  QStringLiteral(".plist")};
    return endings;
}

// The name without one of those endings; the name itself when it has none (or is only one).
QString withoutXdgEnding(const QString& name)
{
    for (const QString& ending : xdgFileEndings()) {
        // The strict size test keeps a name that is only an ending: ".conf" stays ".conf", while
        // "editor.CONF" becomes "editor".
        if (name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive)) {
            return name.chopped(ending.size());
        }
    }
    return name;
}

} // namespace

AppUninstallManager::XdgMatch AppUninstallManager::xdgNameMatch(const QString& name, const QStringList& tokens,
                                                                 const QString& bundleId)
{
    const QString stem = withoutXdgEnding(name);
    const QString lower = name.toLower();
    const QString identifier = bundleId.trimmed().toLower();
    // An identifier with no label separator ("abc") names nothing uniquely enough to own a folder;
    // one of two labels ("org.desktop") is only a vendor, whose other programs' entries begin
    // with it too, so it owns what equals it and nothing that merely begins with it.
    if (identifier.contains(u'.')) {
        // This is the prefix rule, for identifiers of three or more labels. "org.example.editor"
        // owns "org.example.editor", "org.example.editor.desktop" and "org.example.editor-2", but
        // not "org.example.editorial", because the character after the prefix must be '.' or '-'.
        if (identifier.split(u'.', Qt::SkipEmptyParts).size() >= 3 && lower.startsWith(identifier)
            && (lower.size() == identifier.size() || lower.at(identifier.size()) == u'.'
                || lower.at(identifier.size()) == u'-')) {
            return XdgMatch::identifier;
        }
        // Otherwise the whole name, or the name without its ending, must equal the identifier
        // after wholeNameKey; this is the only way a two-label identifier matches.
        const QString key = wholeNameKey(identifier);
        if (wholeNameKey(name) == key || wholeNameKey(stem) == key) {
            return XdgMatch::identifier;
        }
    }
    for (const QString& token : tokens) {
        const QString key = wholeNameKey(token.trimmed());
        // Tokens never match by prefix or substring. "Editor" owns "editor", "editor.conf" and
        // "Editor.json", but not "editor-plugins". An identifier match is checked first and wins
        // over a name match.
        if (!key.isEmpty() && (wholeNameKey(name) == key || wholeNameKey(stem) == key)) {
            return XdgMatch::name;
        }
    }
    return XdgMatch::none;
}

bool AppUninstallManager::isOtherProgramsName(const QString& name, const QString& bundlePath) const
{
    const QString stem = withoutXdgEnding(name);
    // An empty stem, or one with a slash, is never taken as a program name.
    if (stem.isEmpty() || stem.contains(u'/')) {
        return false;
    }
    // The bundle is canonicalized so the link test below compares real paths; an empty result
    // turns that test off.
    const QString bundle = QFileInfo(bundlePath).canonicalFilePath();
    for (const QString& folder : environment_.paths.programFolders) {
        // Both the name as listed and its lower-case form are tried in each folder, so
        // "Editor.conf" looks for "Editor" and "editor".
        for (const QString& candidate : {stem, stem.toLower()}) {
            const QFileInfo program(folder + u'/' + candidate);
            // isFile and isExecutable follow links, so a link to an executable file counts as a
            // program.
            if (!program.isFile() || !program.isExecutable()) {
                continue;
            }
            // A command the bundle puts on the PATH (a link into it) is the application's own.
            const QString real = program.canonicalFilePath();
            if (!bundle.isEmpty() && real.startsWith(bundle + u'/')) {
                continue;
            }
            return true;
        }
    }
    return false;
}

bool AppUninstallManager::isApplicationsXdgEntry(const QString& name, const XdgIdentity& identity) const
{
    switch (xdgNameMatch(name, identity.tokens, identity.bundleId)) {
    case XdgMatch::identifier:
        return true;
    case XdgMatch::name:
        // A bare name that an installed program answers to ("nautilus", "pip") is that program's
        // data, kept by it whatever becomes of a bundle that shares the name.
        return !isOtherProgramsName(name, identity.bundlePath);
    case XdgMatch::none:
        break;
    }
    return false;
}

QStringList AppUninstallManager::matchingXdgEntries(const QString& folder, const XdgIdentity& identity) const
{
    QStringList entries;
    for (const QString& name : listedNames(folder)) {
        if (isApplicationsXdgEntry(name, identity)) {
            entries.append(QDir::cleanPath(folder + u'/' + name));
        }
    }
    return entries;
}

bool AppUninstallManager::containsAtWordEdge(const QString& text, const QString& token)
{
    // Returns true when some occurrence of the token has, on at least one side, the text's edge or
    // a character that is not a letter or digit. With token "app", "myapp-data" gives true: the
    // hit is at 2, with 'y' before but '-' after. "happy" gives false, since both sides are
    // letters.
    if (token.isEmpty() || text.size() < token.size()) {
        return false;
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(token, from);
        if (at < 0) {
            return false;
        }
        const qsizetype after = at + token.size();
        const bool freeBefore = at == 0 || !isLetterOrNumber(text.at(at - 1));
        const bool freeAfter = after >= text.size() || !isLetterOrNumber(text.at(after));
        if (freeBefore || freeAfter) {
            return true;
        }
        // The next search starts one past the last hit, so overlapping occurrences are tried too.
        from = at + 1;
    }
}

bool AppUninstallManager::isIdentifierLike(const QString& name)
{
    // Needs three or more non-empty dot-separated pieces made only of letters, digits, '-' or '_':
    // "com.example.tool-helper" qualifies, "my.app" has too few pieces, and "com.example.my app"
    // has a space.
    const QStringList pieces = name.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 3) {
        return false;
    }
    for (const QString& piece : pieces) {
        for (const QChar character : piece) {
            if (!character.isLetterOrNumber() && character != u'-' && character != u'_') {
                return false;
            }
        }
    }
    return true;
}

QStringList AppUninstallManager::matchingEntries(const UninstallPaths::Root& root, const QStringList& tokens,
                                                 const QString& bundleId) const
{
    QStringList entries;
    const QStringList names = listedNames(root.path);

    const QString lowerBundleId = bundleId.toLower();
    const QStringList bundlePieces = lowerBundleId.split(u'.', Qt::SkipEmptyParts);
    // The vendor prefix is the first two labels plus a dot: "com.example.editor" gives
    // "com.example."; a one-label id "editor" gives "editor.".
    const QString vendorPrefix = bundlePieces.isEmpty() ? QString() : bundlePieces.mid(0, 2).join(u'.') + u'.';
    // Every autostart entry ends in ".desktop": only the rest of its name can tell whose it is.
    const bool isAutostart = QDir::cleanPath(root.path) == QDir::cleanPath(environment_.paths.autostart());
    for (const QString& name : names) {
        const QString path = QDir::cleanPath(root.path + u'/' + name);
        QString lower = name.toLower();
        if (isAutostart && lower.endsWith(QStringLiteral(".desktop"))) {
            // Eight is the length of ".desktop", so only the part before it is matched.
            lower.chop(8);
        }
        // Identifier-like names from another vendor are skipped before the token test. With bundle
        // id "com.example.editor", "com.other.editor.helper" is dropped even though it contains
        // "editor", while "com.example.editor.helper" goes on to the tokens. Without a bundle id
        // this filter is off.
        if (isIdentifierLike(name) && !lowerBundleId.isEmpty() && lower != lowerBundleId) {
            if (vendorPrefix.isEmpty() || !lower.startsWith(vendorPrefix)) {
                continue;
            }
        }
        const bool matches = std::any_of(tokens.begin(), tokens.end(), [&](const QString& token) {
            const QString lowerToken = token.toLower();
            if (lowerToken.isEmpty()) {
                return false;
            }
            // Tokens longer than three characters, or with a dot, match anywhere in the name.
            // Shorter ones need a word edge: token "Ark" matches "ark-cache" and "my.ark" but not
            // "sparkle".
            if (lowerToken.size() > 3 || lowerToken.contains(u'.')) {
                return lower.contains(lowerToken);
            }
            return containsAtWordEdge(lower, lowerToken);
        });
        if (matches) {
            entries.append(path);
        }
    }
    return entries;
}

// ---- items ----

QString AppUninstallManager::displayPath(const QString& path, const QString& home)
{
    QString base = home;
    // Trailing slashes come off the home path; an empty home or "/" leaves every path as given.
    while (base.size() > 1 && base.endsWith(u'/')) {
        base.chop(1);
    }
    if (base.isEmpty() || base == QStringLiteral("/")) {
        return path;
    }
    if (path == base) {
        return QStringLiteral("~");
    }
    if (path.startsWith(base + u'/')) {
        // The slash keeps "/home/u2" from shortening under home "/home/u"; "/home/u/.config/x"
        // becomes "~/.config/x".
        return u'~' + path.mid(base.size());
    }
    return path;
}

qint64 AppUninstallManager::itemSize(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    // A link is sized by its own lstat entry, not by its target; a regular file is sized by its
    // length.
    if (S_ISLNK(info.st_mode) || S_ISREG(info.st_mode)) {
        return qint64(info.st_size);
    }
    // Any other type, such as a socket, device or pipe, counts as zero, as does a path that lstat
    // cannot read.
    if (!S_ISDIR(info.st_mode)) {
        return 0;
    }
    // Hidden entries are neither counted nor entered; links are never followed.
    qint64 total = 0;
    QDirIterator walk(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString entry = walk.next();
        struct stat entryInfo {};
        // Only entries that are not directories add to the total; an entry lstat cannot read adds
        // nothing, and a link inside adds its own size.
        if (::lstat(QFile::encodeName(entry).constData(), &entryInfo) == 0 && !S_ISDIR(entryInfo.st_mode)) {
            total += qint64(entryInfo.st_size);
        }
    }
    return total;
}

AppUninstallItem::Category AppUninstallManager::categoryForPath(const QString& path, bool isApplication) const
{
    using Category = AppUninstallItem::Category;
    // Tests run in order and the first match wins. A ".app" suffix alone makes an application
    // category even when the path is not a bundle folder.
    if (isApplication || QFileInfo(path).suffix().toLower() == QStringLiteral("app")) {
        return Category::application;
    }
    const UninstallPaths& paths = environment_.paths;
    const QString user = paths.userLibrary();
    const QString system = paths.systemLibrary;
    const auto under = [&](std::initializer_list<QString> folders) {
        return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) { return beginsWithFolder(path, folder); });
    };
    // Each folder test needs the path strictly below the folder, so a search root itself falls
    // through these tests. Caches are tested before Application Support.
    if (under({user + QStringLiteral("/Caches"), system + QStringLiteral("/Caches"), paths.cacheHome})) {
        return Category::cache;
    }
    if (under({user + QStringLiteral("/Containers")})) {
        return Category::sandbox;
    }
    if (under({user + QStringLiteral("/Group Containers")})) {
        return Category::groupContainer;
    }
    if (under({user + QStringLiteral("/Application Support"), system + QStringLiteral("/Application Support"), paths.dataHome})) {
        return Category::appSupport;
    }
    if (under({user + QStringLiteral("/HTTPStorages")})) {
        return Category::httpStorage;
    }
    if (under({user + QStringLiteral("/WebKit")})) {
        return Category::webKit;
    }
    if (under({user + QStringLiteral("/Application Scripts")})) {
        return Category::appScript;
    }
    if (under({user + QStringLiteral("/LaunchAgents"), system + QStringLiteral("/LaunchAgents"),
               system + QStringLiteral("/LaunchDaemons"), paths.autostart()})) {
        return Category::launchAgent;
    }
    // Any ".plist" that no earlier test claimed counts as a preference, wherever it lies.
    if (under({user + QStringLiteral("/Preferences"), system + QStringLiteral("/Preferences"), paths.configHome})
        || path.endsWith(QStringLiteral(".plist"))) {
        return Category::preference;
    }
    if (under({user + QStringLiteral("/Saved Application State")})) {
        return Category::savedState;
    }
    // These folders lie inside Logs, so they must be tested before the general Logs line, or crash
    // reports would read as plain logs.
    if (under({user + QStringLiteral("/Logs/DiagnosticReports"), user + QStringLiteral("/Logs/CrashReporter"),
               system + QStringLiteral("/Logs/DiagnosticReports"), system + QStringLiteral("/Logs/CrashReporter")})) {
        return Category::crashLog;
    }
    if (under({user + QStringLiteral("/Logs"), system + QStringLiteral("/Logs"), paths.stateHome})) {
        return Category::log;
    }
    return Category::unknown;
}

AppUninstallItem AppUninstallManager::makeItem(const QString& path,
                                               std::optional<AppUninstallItem::Category> category) const
{
    struct stat info {};
    // A path that lstat cannot read still gives an item: kind file, size zero, and a category from
    // its path alone.
    const bool readable = ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    const bool isDirectory = readable && S_ISDIR(info.st_mode);
    // A bundle folder; a link to one is an alias, never the application itself.
    const bool isApplication = isDirectory && platform::BundleReader::hasApplicationExtension(path);

    AppUninstallItem item;
    // Each call makes a fresh id, so scanning the same application twice gives items with
    // different ids.
    item.id = QUuid::createUuid();
    item.url = QUrl::fromLocalFile(path);
    item.name = lastComponent(path);
    item.displayPath = displayPath(path, environment_.paths.home);
    item.size = itemSize(path);
    item.kind = isApplication ? AppUninstallItem::Kind::application
                              : (isDirectory ? AppUninstallItem::Kind::folder : AppUninstallItem::Kind::file);
    // A given category overrides the path rules, as scanItems does for an alias.
    item.category = category ? *category : categoryForPath(path, isApplication);
    return item;
}

void AppUninstallManager::sortItems(QList<AppUninstallItem>& items)
{
    LocalizedStandardComparator compare;
    // Applications come before everything else, then display paths in localized order; the stable
    // sort keeps scan order for paths that compare equal.
    std::stable_sort(items.begin(), items.end(), [&](const AppUninstallItem& a, const AppUninstallItem& b) {
        const bool aApp = a.kind == AppUninstallItem::Kind::application;
        const bool bApp = b.kind == AppUninstallItem::Kind::application;
        if (aApp != bApp) {
            return aApp;
        }
        return compare(a.displayPath, b.displayPath) < 0;
    });
}

void AppUninstallManager::appendExisting(QStringList& paths, QSet<QString>& seen, const QString& path) const
{
    // cleanPath runs before both lstat and the key, so "a//b/" and "a/b" are one path.
    const QString standardized = QDir::cleanPath(path);
    struct stat info {};
    if (::lstat(QFile::encodeName(standardized).constData(), &info) != 0) {
        return;
    }
    // One entry reached twice, by the same path or (on a file system that ignores letter case)
    // by a spelling in other letters, is listed once, as first reached. Two names that differ
    // only in case are two entries on a file system that tells them apart: both are the
    // application's, and a login item left behind would start what is gone.
    const QString key = standardized.toLower() + u'\n' + QString::number(quint64(info.st_dev)) + u':'
        + QString::number(quint64(info.st_ino));
    // What the whole desktop shares (the Trash, keyrings, settings, the user's own folders) is
    // never an application's, however its name matches.
    if (seen.contains(key) || !environment_.paths.mayOffer(standardized)) {
        return;
    }
    // Only a path that exists, is new and may be offered is kept. The seen set is shared by all
    // passes of one scan, so the earliest pass that reaches a path is the one that lists it.
    seen.insert(key);
    paths.append(standardized);
}

QList<AppUninstallItem> AppUninstallManager::scanItems(const LaunchpadApp& app) const
{
    return scanItems(AppIdentity::of(app));
}

QList<AppUninstallItem> AppUninstallManager::scanItems(const AppIdentity& app) const
{
    const QString appPath = QDir::cleanPath(app.url.toLocalFile());
    // A stored application path is outside input: one that names the home folder, a folder the
    // scan searches or "/" (or leads there through a link) is no application and gets nothing.
    if (!environment_.paths.mayOffer(appPath)) {
        environment_.log(QStringLiteral("Uninstall scan refused the application path=") + appPath, LogLevel::warning);
        return {};
    }
    // On Linux an alias is a symbolic link: only the link itself is offered.
    if (QFileInfo(appPath).isSymLink()) {
        // The alias is returned alone and as given, without passing through appendExisting.
        return {makeItem(appPath, AppUninstallItem::Category::aliasFile)};
    }
    const QString identity = app.shownName() + QStringLiteral(", bundleId=") + app.bundleId + QStringLiteral(", path=")
        + appPath;

    QStringList paths;
    QSet<QString> seen;
    // The application path is tried first; if it no longer exists, nothing is added for it, but
    // the scan goes on.
    appendExisting(paths, seen, appPath);
    const QStringList tokens = identityTokens(app);
    if (tokens.isEmpty()) {
        // An empty token list is only logged; the direct candidates then come out empty, and the
        // root search below is skipped.
        environment_.log(QStringLiteral("Uninstall scan identity is empty for app=") + identity, LogLevel::warning);
    }
    const XdgIdentity xdg = xdgIdentity(app);
    for (const QString& candidate : directCandidatePaths(tokens)) {
        // In the XDG folders a candidate is taken by the same whole-name rule as a listed entry.
        const QFileInfo info(candidate);
        // Direct candidates in XDG roots face the same ownership test as listed entries, so a name
        // another installed program answers to is not taken.
        if (environment_.paths.isXdgRoot(info.absolutePath()) && !isApplicationsXdgEntry(info.fileName(), xdg)) {
            continue;
        }
        appendExisting(paths, seen, candidate);
    }
    if (!tokens.isEmpty()) {
        for (const UninstallPaths::Root& root : environment_.paths.searchRoots()) {
            // Each search root uses the strict XDG whole-name rules or the looser token rules,
            // chosen by isXdgRoot.
            const QStringList entries = environment_.paths.isXdgRoot(root.path) ? matchingXdgEntries(root.path, xdg)
                                                                                : matchingEntries(root, tokens, app.bundleId);
            for (const QString& entry : entries) {
                appendExisting(paths, seen, entry);
            }
        }
    }
    // The application path counts too, so an empty list means it was also missing or refused.
    if (paths.isEmpty()) {
        environment_.log(QStringLiteral("Uninstall scan found no items for app=") + identity, LogLevel::warning);
        return {};
    }
    QList<AppUninstallItem> items;
    items.reserve(paths.size());
    for (const QString& path : paths) {
        // Items are built only after all passes, so each kept path is sized once.
        items.append(makeItem(path, std::nullopt));
    }
    sortItems(items);
    return items;
}

// ---- removal ----

bool AppUninstallManager::isPermissionError(const UninstallError& error)
{
    // EACCES and EPERM count as permission errors, as does one specific underlying domain and
    // code.
    if (error.domain == UninstallError::posixDomain && (error.code == EACCES || error.code == EPERM)) {
        return true;
    }
    return error.underlying && error.underlying->domain == QStringLiteral("NSOSStatusErrorDomain")
        && error.underlying->code == -5000;
}

bool AppUninstallManager::isRetryableError(const UninstallError& error)
{
    // Only busy or temporarily unavailable errors are retried; any other error ends the item at
    // its first attempt.
    return error.domain == UninstallError::posixDomain
        && (error.code == EBUSY || error.code == EAGAIN || error.code == ETXTBSY);
}

namespace {

QString itemFields(const AppUninstallItem& item)
{
    return QStringLiteral(" item=") + item.name + QStringLiteral(" category=") + AppUninstallItem::caseName(item.category)
        + QStringLiteral(" kind=") + AppUninstallItem::caseName(item.kind) + QStringLiteral(" path=") + item.path();
}

QString attemptText(int index)
{
    // Shows the zero-based index as one-based: index 0 gives "1/" followed by maxAttempts.
    return QString::number(index + 1) + u'/' + QString::number(AppUninstallManager::maxAttempts);
}

// The short form of an error, for a line about an error that did no harm.
QString errorFields(const UninstallError& error)
{
    return QStringLiteral(" domain=") + error.domain + QStringLiteral(" code=") + QString::number(error.code)
        + QStringLiteral(" description=") + error.description;
}

} // namespace

QString AppUninstallManager::trashFailureLine(const AppUninstallItem& item, int attempt, const UninstallError& error) const
{
    // fileExists is read when the line is built, so it reports the item's state after the last
    // wait.
    return QStringLiteral("Uninstall trash failed attempt=") + attemptText(attempt) + itemFields(item)
        + QStringLiteral(" fileExists=") + (environment_.exists(item.path()) ? QStringLiteral("true") : QStringLiteral("false"))
        + error.logFields();
}

QList<AppUninstallFailure> AppUninstallManager::removeItems(const QList<AppUninstallItem>& items) const
{
    QList<AppUninstallFailure> failures;
    // Items are handled in the given order, and one item's failure does not stop the rest;
    // failures holds only items still present after their final attempt.
    for (const AppUninstallItem& item : items) {
        const QString path = item.path();
        for (int index = 0;; ++index) {
            // Checked at the start of every attempt, so an item gone before the first try, or
            // removed by something else between tries, counts as removed and not as failed.
            if (!environment_.exists(path)) {
                environment_.log(QStringLiteral("Uninstall item already missing, treating as removed") + itemFields(item)
                                     + QStringLiteral(" attempt=") + attemptText(index),
                                 LogLevel::info);
                break;
            }
            // A return of 0 is success; any other value is treated as an errno code and wrapped
            // below.
            const int code = environment_.moveToTrash(path);
            if (code == 0) {
                break;
            }
            const UninstallError error = UninstallError::posix(code, path);
            // The administrator fallback runs only for permission errors and only when set; if it
            // returns false, the normal path below continues.
            if (isPermissionError(error) && environment_.administratorTrash && environment_.administratorTrash(path)) {
                environment_.log(QStringLiteral("Uninstall admin trash fallback succeeded for path=") + path, LogLevel::info);
                break;
            }
            environment_.wait(settleDelay);
            // A path that vanished during the settle delay counts as removed even though the trash
            // call reported an error, and this is logged as a warning.
            if (!environment_.exists(path)) {
                environment_.log(QStringLiteral("Uninstall trash reported error but source disappeared, treating as removed attempt=")
                                     + attemptText(index) + itemFields(item) + errorFields(error),
                                 LogLevel::warning);
                break;
            }
            // On the last attempt, or for an error that is not retryable, the failure is logged
            // and recorded; only retryable errors loop again.
            if (index == maxAttempts - 1 || !isRetryableError(error)) {
                environment_.log(trashFailureLine(item, index, error), LogLevel::error);
                failures.append({item, error});
                break;
            }
            // The backoff doubles from 0.1 seconds and is capped at 0.8: index 0 waits 0.1, 1
            // waits 0.2, 2 waits 0.4, and 3 or more wait 0.8, on top of the settle delay above.
            environment_.wait(std::min(0.8, 0.1 * double(1 << index)));
        }
    }
    return failures;
}

} // namespace ambrix
