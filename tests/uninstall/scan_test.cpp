/*
 * Tests the uninstall scan at two levels. The helpers are tested alone: token admission, word-edge
 * matching, display paths, item order and the shared XDG name table. Whole scans run on a fake
 * home built by the UninstallTree fixture: each test creates files with make or makeBundle, fills
 * an AppIdentity, calls scanItems and compares paths, categories, sizes and logged warnings. Loops
 * build a fresh AppUninstallManager from environment() and clear logLines on every pass, so one
 * case's state or warnings never reach the next.
 */
#include "UninstallFixture.h"

#include "uninstall/AppUninstallManager.h"
#include "uninstall/SharedXdgEntries.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using Category = AppUninstallItem::Category;
using Kind = AppUninstallItem::Kind;
using Rule = AppUninstallManager::TokenRule;

// A value counts as admitted only when insertIdentityToken adds exactly one entry to an empty
// list. The table covers length per rule, stop words, digit-only values, path steps, separators
// and top-level labels.
TEST(UninstallTokens, AdmissionTable)
{
    struct Case {
        const char* value;
        Rule rule;
        bool admitted;
    };
    const Case cases[] = {
        {"Editor", Rule::name, true},
        {"  Editor \n", Rule::name, true},
        {"E", Rule::name, false},
        {"Qt", Rule::name, true},
        {"VLC", Rule::name, true},
        {"abc", Rule::identifier, false},      // short identifiers need a "."
        {"a.b", Rule::identifier, true},
        {"abcd", Rule::identifier, true},
        {"helper", Rule::name, false},          // stop words, in any case
        {"Launch", Rule::identifier, false},
        {"APP", Rule::name, false},
        {"2024", Rule::name, false},            // digits only
        {"7zip", Rule::name, true},
        {"..", Rule::name, false},              // never a path step
        {".", Rule::identifier, false},
        {"../../Documents", Rule::name, false},
        {"a/b", Rule::name, false},
        // Generic top-level labels name every vendor: "com" would match com.<anyone>.<app>.
        {"com", Rule::name, false},
        {"COM", Rule::name, false},
        {"org", Rule::name, false},
        {"net", Rule::identifier, false},
        {"io", Rule::name, false},
        {"de", Rule::name, false},
        {"UK", Rule::name, false},
        {"jp", Rule::name, false},
        {"dev", Rule::name, false},
        {"Qt", Rule::name, true}, // no label: names of two or three letters still count
        {"Mpv", Rule::name, true},
        {"com.example", Rule::identifier, true},
    };
    // A fresh list for each case, so admitting one value cannot affect the next; "Qt" appears
    // twice in the table and must be admitted both times.
    for (const Case& c : cases) {
        QStringList tokens;
        AppUninstallManager::insertIdentityToken(tokens, QString::fromUtf8(c.value), c.rule);
        EXPECT_EQ(tokens.size() == 1, c.admitted) << c.value;
    }
    QStringList tokens;
    // A value holding a NUL character is refused, whatever letters surround it.
    AppUninstallManager::insertIdentityToken(tokens, QStringLiteral("ed") + QChar(0) + QStringLiteral("it"), Rule::name);
    EXPECT_TRUE(tokens.isEmpty());
}

// A token matches when at least one side of an occurrence touches the text's start, its end or a
// non-word character. Every occurrence is tried: in "xqtxqt" the first "qt" has letters on both
// sides, but the second ends the text, so the text matches.
TEST(UninstallTokens, WordEdgeTable)
{
    struct Case {
        const char* text;
        const char* token;
        bool matches;
    };
    const Case cases[] = {
        {"qt data", "qt", true},   // nothing before
        {"qtcreator", "qt", true}, // nothing before
        {"myqt", "qt", true},      // nothing after
        {"libqtx", "qt", false},   // letters on both sides
        {"lib-qtx", "qt", true},   // a dash before
        {"xqtxqt", "qt", true},    // the second occurrence ends the text
        {"q", "qt", false},        // shorter than the token
        {"a1qt2b", "qt", false},   // digits count as word characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppUninstallManager::containsAtWordEdge(QString::fromUtf8(c.text), QString::fromUtf8(c.token)), c.matches)
            << c.text << " / " << c.token;
    }
}

// Home becomes "~" only when the path equals it or continues with "/". A trailing slash on the
// home value is ignored, so "/home/al" gives "~". "/home/alice/x" stays whole because "alice" only
// shares a prefix with "al".
TEST(UninstallItems, DisplayPathReplacesHomeOnlyAtAComponentBoundary)
{
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/home/al/x"), QStringLiteral("/home/al")), QStringLiteral("~/x"));
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/home/al"), QStringLiteral("/home/al/")), QStringLiteral("~"));
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/home/alice/x"), QStringLiteral("/home/al")),
              QStringLiteral("/home/alice/x"));
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/Library/x"), QStringLiteral("/home/al")),
              QStringLiteral("/Library/x"));
}

// Items of the application kind go first, whatever their path. The rest follow by path, with digit
// runs compared by value, so "x 2" comes before "x 10", which a plain character compare would
// reverse.
TEST(UninstallItems, SortIsAStrictWeakOrderingWithApplicationsFirst)
{
    const auto item = [](const char* path, Kind kind) {
        AppUninstallItem value;
        value.displayPath = QString::fromUtf8(path);
        value.kind = kind;
        return value;
    };
    // The input is shuffled, so both the kind rule and the numeric order must act to give the
    // expected list.
    QList<AppUninstallItem> items = {item("~/c/x 10", Kind::folder), item("/Apps/B.app", Kind::application),
                                     item("~/c/x 2", Kind::folder), item("/Apps/A.app", Kind::application),
                                     item("~/a", Kind::file)};
    AppUninstallManager::sortItems(items);
    QStringList order;
    for (const AppUninstallItem& value : items) {
        order.append(value.displayPath);
    }
    EXPECT_EQ(order, (QStringList{"/Apps/A.app", "/Apps/B.app", "~/a", "~/c/x 2", "~/c/x 10"}));
}

// Shared names are matched in any letter case, as "Keyrings" and "GTK-4.0" show. Longer entries
// such as "ksycoca5_en_abc" and "mesa_shader_cache" are refused as well.
TEST(SharedXdgEntries, DesktopWideNamesAreRefusedInAnyCase)
{
    const char* shared[] = {"keyrings", "Keyrings", "dconf", "autostart", "applications", "icons", "fonts", "mime",
                            "menus", "sounds", "themes", "Trash", "user-dirs.dirs", "user-dirs.locale", "systemd",
                            "gtk-3.0", "GTK-4.0", "gtk-2.0", "pulse", "recently-used.xbel", "mimeapps.list",
                            "desktop-directories", "gnome-shell", "gnome-session", "kwalletd", "kdeglobals",
                            "fontconfig", "thumbnails", "xdg-desktop-portal", "user-places.xbel", "flatpak",
                            "plasma-org.kde.plasma.desktop-appletsrc", "ksycoca5_en_abc", "mesa_shader_cache"};
    for (const char* name : shared) {
        EXPECT_TRUE(SharedXdgEntries::contains(QString::fromUtf8(name))) << name;
    }
    // These names only begin with, or contain, a shared word ("keyrings-viewer", "gtkwave",
    // "plasmatic"), so the check must not match mere prefixes of them.
    const char* own[] = {"editor", "com.example.editor", "keyrings-viewer", "gtkwave", "fontforge", "soundconverter",
                         "mimetic", "menusetup", "Desktop Notes", "user", "plasmatic"};
    for (const char* name : own) {
        EXPECT_FALSE(SharedXdgEntries::contains(QString::fromUtf8(name))) << name;
    }
    // The table is kept lower-case, as the comparison expects.
    for (const QString& name : SharedXdgEntries::names() + SharedXdgEntries::prefixes()) {
        EXPECT_EQ(name, name.toLower());
    }
}

// Fixture for whole-scan tests; root, paths, make, makeBundle, environment() and the captured
// logLines come from UninstallTree.
class UninstallScan : public test::UninstallTree {};

// What may never become an item: the folders the uninstaller searches, the user's own folders,
// "/" and anything holding them, also when reached through a link on the way; and the shared
// entries of the XDG folders, which only count directly inside them.
TEST_F(UninstallScan, ProtectedFoldersAreNeverOffered)
{
    // Creates the Trash, autostart and a nested "keyrings" folder, so the cases below name entries
    // that exist.
    make(QStringLiteral("home/al/.local/share/Trash/files/"));
    make(QStringLiteral("home/al/.config/autostart/"));
    make(QStringLiteral("home/al/.config/editor/keyrings/"));
    // "through" links to the folder holding home, so root/through/al reaches home by way of a
    // link.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/home"), root + QStringLiteral("/through")));
    // "homeLink" points at home, but as a path of its own it stays offerable, because the link is
    // not followed.
    ASSERT_TRUE(QFile::link(paths.home, root + QStringLiteral("/homeLink")));
    const QString h = paths.home;
    // "trash" in lower case is refused like "Trash". The nested "editor/keyrings" stays offerable,
    // because shared names count only directly inside an XDG folder. A relative path is always
    // refused.
    const QPair<QString, bool> cases[] = {
        {QStringLiteral("/"), false},
        {h, false},
        {h + QStringLiteral("/"), false},
        {root + QStringLiteral("/home"), false},
        {root, false},
        {paths.configHome, false},
        {paths.dataHome, false},
        {h + QStringLiteral("/.local"), false},
        {paths.dataHome + QStringLiteral("/Trash"), false},
        {paths.dataHome + QStringLiteral("/trash"), false},
        {paths.configHome + QStringLiteral("/autostart"), false},
        {paths.configHome + QStringLiteral("/dconf"), false},
        {paths.cacheHome + QStringLiteral("/fontconfig"), false},
        {paths.stateHome + QStringLiteral("/wireplumber"), false},
        {paths.userLibrary() + QStringLiteral("/Caches"), false},
        {paths.systemLibrary, false},
        {paths.applicationsFolder, false},
        {root + QStringLiteral("/through/al"), false},                // a link on the way leads home
        {root + QStringLiteral("/through/al/.config/dconf"), false},
        {QStringLiteral("relative/path"), false},
        {paths.applicationsFolder + QStringLiteral("/Editor.app"), true},
        {paths.configHome + QStringLiteral("/editor"), true},
        {paths.configHome + QStringLiteral("/editor/keyrings"), true}, // only directly in an XDG folder
        {root + QStringLiteral("/homeLink"), true},                   // the link itself, never followed
        {root + QStringLiteral("/through/al/.config/editor"), true},
    };
    for (const auto& [path, offered] : cases) {
        EXPECT_EQ(paths.mayOffer(path), offered) << path.toStdString();
    }
}

// A sandboxed home as a desktop leaves it, with other vendors' files beside: an application
// named like a shared folder gets its own files and nothing of the desktop's or anyone else's.
TEST_F(UninstallScan, ApplicationsNamedLikeSharedFoldersGetOnlyTheirOwnFiles)
{
    // The files a desktop leaves in a home, plus other vendors' files; no scan below may offer any
    // of them, and all must still exist at the end.
    const QStringList desktop = {
        ".local/share/keyrings/login.keyring", ".local/share/Trash/files/old.txt",
        ".local/share/Trash/info/old.txt.trashinfo", ".local/share/applications/org.other.Viewer.desktop",
        ".local/share/icons/hicolor/index.theme", ".local/share/fonts/Font.ttf", ".local/share/mime/packages/x.xml",
        ".local/share/sounds/bell.oga", ".local/share/themes/Dark/index.theme", ".local/share/recently-used.xbel",
        ".local/share/desktop-directories/x.directory", ".local/share/systemd/timers/x.timer",
        ".local/share/gnome-shell/extensions/x", ".local/share/user-places.xbel", ".local/share/xdg-desktop-portal/x",
        ".config/dconf/user", ".config/autostart/other.desktop", ".config/menus/applications-merged/x.menu",
        ".config/mimeapps.list", ".config/user-dirs.dirs", ".config/user-dirs.locale", ".config/systemd/user/x.service",
        ".config/gtk-3.0/settings.ini", ".config/gtk-4.0/settings.ini", ".config/pulse/cookie",
        ".config/gnome-session/saved-session/x", ".cache/fontconfig/x.cache", ".cache/thumbnails/normal/x.png",
        ".local/state/wireplumber/default-nodes", "Desktop/notes.txt",
        // Nine other vendors' files, each named by its reverse-domain identifier.
        ".config/com.vendor1.one/settings", ".local/share/com.vendor2.two/data", ".cache/com.vendor3.three/x",
        ".local/state/com.vendor4.four/log", ".config/autostart/com.vendor5.five.desktop",
        "Library/Preferences/com.vendor6.six.plist", "Library/Caches/com.vendor7.seven/x",
        "Library/Application Support/com.vendor8.eight/x", "Library/Saved Application State/com.vendor9.nine.savedState/x",
    };
    for (const QString& file : desktop) {
        make(QStringLiteral("home/al/") + file);
    }
    struct Case {
        const char* name;
        const char* bundleId;
    };
    // Each name copies a shared folder or a common label. "com" and "org" are also used as
    // identifiers without a dot.
    const Case cases[] = {
        {"Keyrings", "com.example.keyrings"}, {"Fonts", "com.example.fonts"},     {"Icons", "com.example.icons"},
        {"Applications", "com.example.applications"}, {"Autostart", "com.example.autostart"},
        {"Desktop", "com.example.desktop"},   {"Dconf", "com.example.dconf"},     {"Systemd", "com.example.systemd"},
        {"Mime", "com.example.mime"},         {"Menus", "com.example.menus"},     {"Sounds", "com.example.sounds"},
        {"Themes", "com.example.themes"},     {"User", "com.example.user"},       {"Gnome", "com.example.gnome"},
        {"Trash", "com.example.trash"},       {"Pulse", "com.example.pulse"},     {"Gtk-3.0", "com.example.gtk"},
        {"Recently-Used", "com.example.recently"}, {"com", "com"},               {"org", "org"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString identifier = QString::fromUtf8(c.bundleId);
        SCOPED_TRACE(c.name);
        const QString bundle = makeBundle(QStringLiteral("Applications/") + name + QStringLiteral(".app"), identifier, name);
        // The application's own file, which the scan must still find.
        const bool hasIdentity = identifier.contains(u'.');
        if (hasIdentity) {
            make(QStringLiteral("home/al/.config/") + identifier + QStringLiteral("/settings"));
        }
        // Cleared on each pass, so the warning count checked below belongs to this case only.
        logLines.clear();
        AppUninstallManager manager(environment());
        AppIdentity app;
        app.url = QUrl::fromLocalFile(bundle);
        app.bundleId = identifier;
        app.name = name;
        app.defaultName = name;
        app.bundleName = name;
        QStringList found;
        for (const AppUninstallItem& item : manager.scanItems(app)) {
            found.append(item.displayPath);
        }
        QStringList expected = {bundle};
        if (hasIdentity) {
            expected.append(QStringLiteral("~/.config/") + identifier);
        }
        // Joining both lists into one string makes a failure print every found and expected path;
        // the compare is exact, so order and extra items both count.
        EXPECT_EQ(found.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        EXPECT_EQ(logged(LogLevel::warning).size(), hasIdentity ? 0 : 1); // "com" and "org" identify nothing
    }
    // Nothing was touched: every desktop file is still in place.
    for (const QString& file : desktop) {
        EXPECT_TRUE(QFileInfo::exists(paths.home + u'/' + file)) << file.toStdString();
    }
}

TEST_F(UninstallScan, TheProbeNamesTheFirstSearchedFolderThatCannotBeListed)
{
    // With Library/Caches present, every searched folder can be listed and the probe returns an
    // empty QString.
    make(QStringLiteral("home/al/Library/Caches/"));
    EXPECT_EQ(paths.firstUnlistableFolder(), QString());
    // A file where a folder belongs cannot be listed, whatever the user's rights.
    ASSERT_TRUE(QDir(paths.cacheHome).removeRecursively());
    make(QStringLiteral("home/al/.cache"));
    EXPECT_EQ(paths.firstUnlistableFolder(), paths.cacheHome);
    // Now two folders are unlistable, and the probe names Library/Caches rather than cacheHome, so
    // Library/Caches comes earlier in the search order.
    ASSERT_TRUE(QDir(paths.userLibrary() + QStringLiteral("/Caches")).removeRecursively());
    make(QStringLiteral("home/al/Library/Caches"));
    EXPECT_EQ(paths.firstUnlistableFolder(), paths.userLibrary() + QStringLiteral("/Caches"));
}

// A stored application path is outside input (a restored store takes any absolute path).
TEST_F(UninstallScan, AnApplicationPathNamingAProtectedFolderGivesNothing)
{
    // The application's own config folder exists, so an empty result shows that refusing the path
    // stops the whole scan.
    make(QStringLiteral("home/al/.config/com.example.editor/"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/home"), root + QStringLiteral("/through")));
    for (const QString& path : {QStringLiteral("/"), paths.home, paths.configHome, paths.dataHome,
                                paths.home + QStringLiteral("/.local/share/Trash"), root + QStringLiteral("/through/al"),
                                root + QStringLiteral("/home")}) {
        SCOPED_TRACE(path.toStdString());
        // Makes sure the Trash folder named in the path list exists.
        make(QStringLiteral("home/al/.local/share/Trash/files/"));
        logLines.clear();
        AppUninstallManager manager(environment());
        AppIdentity app;
        app.url = QUrl::fromLocalFile(path);
        app.bundleId = QStringLiteral("com.example.editor");
        app.name = QStringLiteral("Editor");
        EXPECT_TRUE(manager.scanItems(app).isEmpty());
        // Exactly one warning is logged for each refused path, and it carries the cleaned path.
        EXPECT_EQ(logged(LogLevel::warning), QStringList{"Uninstall scan refused the application path=" + QDir::cleanPath(path)});
    }
}

TEST_F(UninstallScan, FindsRelatedFilesByCategoryAndSkipsOtherVendors)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Editor.app"), QStringLiteral("com.example.editor"),
                                      QStringLiteral("EditorMain"));
    // Another vendor's identifier that only contains "editor" must not be offered.
    make(QStringLiteral("home/al/Library/Preferences/com.other.editor.plist"));
    make(QStringLiteral("home/al/Library/Preferences/com.example.editor.plist"));
    make(QStringLiteral("home/al/Library/Caches/editor-cache/data"), "12345");
    make(QStringLiteral("home/al/Library/Caches/editor x 10/"));
    make(QStringLiteral("home/al/Library/Caches/editor x 2/"));
    // The hidden folder and "Unrelated" never appear in the expected list.
    make(QStringLiteral("home/al/Library/Caches/.editor-hidden/"));
    make(QStringLiteral("home/al/Library/Caches/Unrelated/"));
    make(QStringLiteral("home/al/Library/Saved Application State/com.example.editor.savedState/"));
    make(QStringLiteral("home/al/Library/Application Support/Editor/"));
    make(QStringLiteral("home/al/Library/Logs/editor.plist"));
    make(QStringLiteral("home/al/Library/Logs/EditorMain.log"));
    // In the system library, an entry ending in ".app" is given the application category and kind.
    make(QStringLiteral("Library/Application Support/Editor Tool.app/"));
    make(QStringLiteral("Library/Preferences/com.example.editor.plist"));
    make(QStringLiteral("home/al/.config/editor/"));
    make(QStringLiteral("home/al/.cache/Editor/"));
    make(QStringLiteral("home/al/.local/state/editor/"));
    make(QStringLiteral("home/al/.config/autostart/editor.desktop"));

    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.bundleId = QStringLiteral("com.example.editor");
    app.name = QStringLiteral("Editor");
    app.defaultName = QStringLiteral("Editor");
    const QList<AppUninstallItem> items = manager.scanItems(app);

    QStringList found;
    for (const AppUninstallItem& item : items) {
        found.append(item.displayPath + QStringLiteral(" | ") + AppUninstallItem::caseName(item.category) + QStringLiteral(" | ")
                     + AppUninstallItem::caseName(item.kind));
    }
    const QString r = root;
    // The two application items lead. The rest are sorted by display path: root-absolute paths
    // before "~", dot folders before "Library", and "x 2" before "x 10". "editor.plist" under Logs
    // is still a preference.
    EXPECT_EQ(found, (QStringList{
                         r + "/Applications/Editor.app | application | application",
                         r + "/Library/Application Support/Editor Tool.app | application | application",
                         r + "/Library/Preferences/com.example.editor.plist | preference | file",
                         "~/.cache/Editor | cache | folder",
                         "~/.config/autostart/editor.desktop | launchAgent | file",
                         "~/.config/editor | preference | folder",
                         "~/.local/state/editor | log | folder",
                         "~/Library/Application Support/Editor | appSupport | folder",
                         "~/Library/Caches/editor x 2 | cache | folder",
                         "~/Library/Caches/editor x 10 | cache | folder",
                         "~/Library/Caches/editor-cache | cache | folder",
                         "~/Library/Logs/editor.plist | preference | file",
                         "~/Library/Logs/EditorMain.log | log | file",
                         "~/Library/Preferences/com.example.editor.plist | preference | file",
                         "~/Library/Saved Application State/com.example.editor.savedState | savedState | folder",
                     }));
    // The "editor-cache" folder holds one file of five bytes, "12345", so the folder's size is 5.
    for (const AppUninstallItem& item : items) {
        if (item.displayPath.endsWith(QStringLiteral("editor-cache"))) {
            EXPECT_EQ(item.size, 5);
        }
    }
    // A normal scan logs nothing at all.
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(UninstallScan, TokensFromOutsideInputNeverReachOtherFolders)
{
    // The identifier and name are path steps aimed at Documents; admission refuses all of them.
    const QString bundle = makeBundle(QStringLiteral("Applications/Evil.app"), QStringLiteral("../../Documents"),
                                      QStringLiteral("../../../Documents"));
    make(QStringLiteral("home/al/Documents/thesis.txt"));
    make(QStringLiteral("home/al/Library/Application Support/"));
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.bundleId = QStringLiteral("../../Documents");
    app.name = QStringLiteral("..");
    app.alias = QStringLiteral("a/b");
    app.bundleName = QStringLiteral("../..");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    // No item may lead into Documents, whatever its category.
    for (const AppUninstallItem& item : items) {
        EXPECT_FALSE(item.path().contains(QStringLiteral("Documents"))) << item.path().toStdString();
    }

    // Even a token that got past admission yields only paths directly inside their folder.
    const QStringList candidates = manager.directCandidatePaths({QStringLiteral(".."), QStringLiteral("a/b"),
                                                                 QStringLiteral("Good")});
    ASSERT_FALSE(candidates.isEmpty());
    // Five XDG folders plus ten subfolders in each of the two libraries: 5 + 2 × 10 = 25 folders.
    QStringList folders = {paths.configHome, paths.dataHome, paths.cacheHome, paths.stateHome, paths.autostart()};
    for (const QString& library : {paths.userLibrary(), paths.systemLibrary}) {
        for (const char* sub : {"Application Support", "Caches", "Containers", "Group Containers", "HTTPStorages", "Logs",
                                "WebKit", "Application Scripts", "Preferences", "Saved Application State"}) {
            folders.append(library + u'/' + QLatin1String(sub));
        }
    }
    int good = 0;
    for (const QString& candidate : candidates) {
        // Each candidate's parent must be exactly one of the searched folders, never deeper or
        // outside.
        EXPECT_TRUE(folders.contains(QFileInfo(candidate).absolutePath())) << candidate.toStdString();
        EXPECT_FALSE(candidate.contains(QStringLiteral("/b")) || QFileInfo(candidate).fileName() == QStringLiteral(".."))
            << candidate.toStdString();
        good += QFileInfo(candidate).fileName().startsWith(QStringLiteral("Good")) ? 1 : 0;
    }
    // One "Good" candidate for each of the 25 folders.
    EXPECT_EQ(good, folders.size());
}

TEST_F(UninstallScan, AnXdgVariablePointedAtHomeOffersNoOwnFolders)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Documents.app"), QStringLiteral("com.example.documents"),
                                      QStringLiteral("Documents"));
    make(QStringLiteral("home/al/Documents/thesis.txt"));
    // Both XDG variables point at home, with and without a trailing slash. A name such as
    // "Documents" would otherwise reach the user's own Documents folder.
    paths.configHome = paths.home;
    paths.dataHome = paths.home + u'/';
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.bundleId = QStringLiteral("com.example.documents");
    app.name = QStringLiteral("Documents");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    // Only the bundle is found, so neither home nor anything in it is offered.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path(), bundle);
}

TEST_F(UninstallScan, SymbolicLinkToAnApplicationIsOneAliasItem)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Editor.app"), QStringLiteral("com.example.editor"),
                                      QStringLiteral("Editor"));
    // A cache folder exists for the identifier, yet scanning a link yields the link alone.
    make(QStringLiteral("home/al/Library/Caches/com.example.editor/"));
    const QString link = root + QStringLiteral("/Applications/Editor Link.app");
    ASSERT_TRUE(QFile::link(bundle, link));
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(link);
    app.bundleId = QStringLiteral("com.example.editor");
    app.name = QStringLiteral("Editor");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].category, Category::aliasFile);
    EXPECT_EQ(items[0].kind, Kind::file);
    EXPECT_EQ(items[0].path(), link);
    // A symbolic link stores its target path, so its size equals that path's length in bytes.
    EXPECT_EQ(items[0].size, QFile::encodeName(bundle).size()); // the link itself, never its target
}

TEST_F(UninstallScan, EmptyIdentityLogsAndYieldsOnlyTheBundle)
{
    // Every value fails admission: "abc" is short and has no dot, "App" is a stop word, "x" is one
    // letter and "12" is digits only. So no token is left, and Caches/abc is not offered.
    const QString bundle = makeBundle(QStringLiteral("Applications/12.app"), QStringLiteral("abc"), QStringLiteral("x"));
    make(QStringLiteral("home/al/Library/Caches/abc/"));
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.bundleId = QStringLiteral("abc");
    app.name = QStringLiteral("App");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, Kind::application);
    // The warning names the app, the identifier and the bundle path.
    EXPECT_EQ(logged(LogLevel::warning),
              QStringList{"Uninstall scan identity is empty for app=App, bundleId=abc, path=" + bundle});
}

TEST_F(UninstallScan, SameFolderReachedTwiceIsListedOnce)
{
    // No identifier is given; the name and the alias differ only in case and reach the same
    // Caches/Editor folder.
    const QString bundle = makeBundle(QStringLiteral("Applications/Editor.app"), QString(), QStringLiteral("Editor"));
    make(QStringLiteral("home/al/Library/Caches/Editor/"));
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.name = QStringLiteral("Editor");
    app.alias = QStringLiteral("EDITOR");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    ASSERT_EQ(items.size(), 2);
    // The bundle is item 0, and the folder appears only once, as item 1.
    EXPECT_EQ(items[1].displayPath, QStringLiteral("~/Library/Caches/Editor"));
}

// On a file system that tells letter cases apart, two entries whose names differ only in case
// are two files of the application: both are offered (a login item left behind would start
// what was removed).
TEST_F(UninstallScan, EntriesWhoseNamesDifferOnlyInCaseAreBothListed)
{
    // One pair of cache folders and one pair of autostart entries, each pair differing only in
    // case.
    const struct {
        const char* app;
        const char* first;
        const char* second;
    } cases[] = {
        {"Zorbit", "home/al/.cache/Zorbit/", "home/al/.cache/zorbit/"},
        {"Music", "home/al/.config/autostart/Music.desktop", "home/al/.config/autostart/music.desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        const QString name = QString::fromUtf8(c.app);
        const QString bundle = makeBundle(QStringLiteral("Applications/") + name + QStringLiteral(".app"),
                                          QStringLiteral("com.example.") + name.toLower(), name);
        const QString first = make(QString::fromUtf8(c.first));
        const QString second = make(QString::fromUtf8(c.second));
        AppUninstallManager manager(environment());
        AppIdentity app;
        app.url = QUrl::fromLocalFile(bundle);
        app.bundleId = QStringLiteral("com.example.") + name.toLower();
        app.name = name;
        QStringList found;
        for (const AppUninstallItem& item : manager.scanItems(app)) {
            found.append(item.path());
        }
        EXPECT_TRUE(found.contains(first)) << found.join(u' ').toStdString();
        EXPECT_TRUE(found.contains(second)) << found.join(u' ').toStdString();
        // Three items: the bundle plus both entries of the pair.
        EXPECT_EQ(found.size(), 3) << found.join(u' ').toStdString();
    }
}

TEST_F(UninstallScan, SizesSkipHiddenEntries)
{
    // An empty folder has size 0.
    EXPECT_EQ(AppUninstallManager::itemSize(make(QStringLiteral("empty/"))), 0);
    make(QStringLiteral("hidden/.secret"), "abcdef");
    make(QStringLiteral("hidden/.folder/inner"), "abcdef");
    // A hidden file and everything inside a hidden folder are skipped, so the size is 0.
    EXPECT_EQ(AppUninstallManager::itemSize(root + QStringLiteral("/hidden")), 0);
    make(QStringLiteral("full/a"), "abc");
    make(QStringLiteral("full/sub/b"), "abcd");
    // Files at any depth count: "abc" plus "abcd" in a subfolder give 3 + 4 = 7.
    EXPECT_EQ(AppUninstallManager::itemSize(root + QStringLiteral("/full")), 7);
}

} // namespace
} // namespace ambrix
