#pragma once

#include "app/LogManager.h"
#include "uninstall/AdministratorTrash.h"
#include "uninstall/AppUninstallItem.h"
#include "uninstall/UninstallPaths.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace ambrix {

class LaunchpadApp;

// What the scan reads of an application, copied on the main thread so that the scan may run on
// a worker while the catalogue edits the application.
struct AppIdentity {
    QUrl url;
    QString bundleId;
    QString name;
    QString defaultName;
    QString alias;
    QString bundleName;

    static AppIdentity of(const LaunchpadApp& app);
    // The alias when not empty, else the name.
    QString shownName() const { return alias.isEmpty() ? name : alias; }
};

// Finds an application's bundle and related files, and moves chosen ones to the Trash. It keeps
// no state between calls; both calls are synchronous and run off the main thread.
class AppUninstallManager {
public:
    struct Environment {
        UninstallPaths paths;
        std::function<void(const QString& message, LogLevel level)> log;
        // Whether anything (a dangling link included) lies at a path.
        std::function<bool(const QString& path)> exists;
        // Moves one item into the Trash by a rename; 0 or the errno.
        std::function<int(const QString& path)> moveToTrash;
        // Blocks the calling thread for a number of seconds.
        std::function<void(double seconds)> wait;
        // The administrator fallback for a path; true when the item is now in the Trash.
        std::function<bool(const QString& path)> administratorTrash;
    };

    static constexpr int maxAttempts = 5;
    static constexpr double settleDelay = 0.2;

    static Environment systemEnvironment();
    static AppUninstallManager& shared();

    explicit AppUninstallManager(Environment environment);

    const Environment& environment() const { return environment_; }

    // The application's bundle and related files, sorted: the bundle first, then by display
    // path in the file manager's order. Never fails as a whole; problems are logged.
    QList<AppUninstallItem> scanItems(const AppIdentity& app) const;
    QList<AppUninstallItem> scanItems(const LaunchpadApp& app) const;

    // Moves each item to the Trash, with up to five attempts; returns the items still in place.
    QList<AppUninstallFailure> removeItems(const QList<AppUninstallItem>& items) const;

    // --- the steps, public for tests ---

    static constexpr const char* identityStopWords[] = {"run", "start", "launcher", "launch",
                                                       "game", "helper", "service", "app"};
    enum class TokenRule { identifier, name };
    // Admits `value` into `tokens` when it may identify the application; never a value holding
    // "/" or NUL, nor "." or "..", so that no token can name a path outside its folder.
    static void insertIdentityToken(QStringList& tokens, const QString& value, TokenRule rule);
    QStringList identityTokens(const AppIdentity& app) const;
    // Whether a value is only a generic top-level label ("com", "org", "io", a country's "de"):
    // such a value names every vendor and so never becomes a token.
    static bool isGenericLabel(const QString& value);
    // CFBundleExecutable of the bundle's Info.plist without folder and extension; none when absent.
    static std::optional<QString> bundleExecutableName(const QString& bundlePath);
    // The candidate paths of the tokens: each lies directly inside the folder it was built for.
    QStringList directCandidatePaths(const QStringList& tokens) const;
    QStringList matchingEntries(const UninstallPaths::Root& root, const QStringList& tokens,
                                const QString& bundleId) const;
    static bool containsAtWordEdge(const QString& text, const QString& token);

    // The XDG folders are shared by every program of the desktop, each naming its entries by its
    // own habits: there a name is taken only as a whole (see xdgNameMatch).
    struct XdgIdentity {
        // The identity tokens and the last label of the bundle identifier.
        QStringList tokens;
        QString bundleId;
        // The bundle itself: a program on the PATH that leads into it is the application's own.
        QString bundlePath;
    };
    XdgIdentity xdgIdentity(const AppIdentity& app) const;
    enum class XdgMatch { none, name, identifier };
    // How the entry name `name` matches: `identifier` when it equals the bundle identifier or
    // begins with it followed by ".", "-" or nothing; `name` when it equals a token; `none`
    // otherwise. Letter case is ignored, space, "-", "_" and "." count alike, and a file ending
    // (".desktop", ".conf", ".json", ".ini", ".log", ".plist") may follow.
    static XdgMatch xdgNameMatch(const QString& name, const QStringList& tokens, const QString& bundleId);
    // The letter-case and separator-free form that whole names are compared in.
    static QString wholeNameKey(const QString& text);
    // Whether a program on the PATH, other than one inside the application's bundle, answers to
    // the entry name `name` (without its file ending): then a bare name is that program's.
    bool isOtherProgramsName(const QString& name, const QString& bundlePath) const;
    // Whether the direct entry `name` of an XDG folder is the application's.
    bool isApplicationsXdgEntry(const QString& name, const XdgIdentity& identity) const;
    QStringList matchingXdgEntries(const QString& folder, const XdgIdentity& identity) const;
    static bool isIdentifierLike(const QString& name);

    AppUninstallItem makeItem(const QString& path, std::optional<AppUninstallItem::Category> category) const;
    AppUninstallItem::Category categoryForPath(const QString& path, bool isApplication) const;
    static qint64 itemSize(const QString& path);
    // The path with the home folder replaced by "~", at a path-component boundary only.
    static QString displayPath(const QString& path, const QString& home);
    // A strict weak ordering: applications first, then display paths in the file manager's
    // order (ties between two applications broken by the same order).
    static void sortItems(QList<AppUninstallItem>& items);

    static bool isPermissionError(const UninstallError& error);
    static bool isRetryableError(const UninstallError& error);
    // The "[ERROR]" line written when an item is given up.
    QString trashFailureLine(const AppUninstallItem& item, int attempt, const UninstallError& error) const;

private:
    // The direct entries of a folder, hidden ones left out; nothing (and a warning) when it
    // cannot be listed.
    QStringList listedNames(const QString& folder) const;
    void appendExisting(QStringList& paths, QSet<QString>& seen, const QString& path) const;

    Environment environment_;
};

} // namespace ambrix
