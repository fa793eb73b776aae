// What the uninstaller offers from the XDG folders, which every program of the desktop shares
// under names of its own choosing, and the launcher's own files, which it never offers.
#include "uninstall/SandboxHome.h"
#include "uninstall/UninstallFixture.h"

namespace ambrix {
namespace {

using Match = AppUninstallManager::XdgMatch;

TEST(UninstallXdgNames, WholeNameTable)
{
    struct Case {
        const char* entry;
        QStringList tokens;
        const char* bundleId;
        Match match;
    };
    const Case cases[] = {
        // Equal to a token, in any case, with space, "-", "_" and "." alike.
        {"google-chrome", {"Google Chrome"}, "com.google.Chrome", Match::name},
        {"Google_Chrome", {"Google Chrome"}, "", Match::name},
        {"zeta-notes", {"Zeta Notes"}, "com.zeta.notes", Match::name},
        {"zeta.notes", {"Zeta Notes"}, "", Match::name},
        {"Code", {"Code"}, "com.microsoft.VSCode", Match::name},
        {"code", {"Code"}, "", Match::name},
        // …optionally followed by one of the usual file endings.
        {"zeta-notes.desktop", {"Zeta Notes"}, "", Match::name},
        {"Code.conf", {"Code"}, "", Match::name},
        {"code.JSON", {"Code"}, "", Match::name},
        {"code.ini", {"Code"}, "", Match::name},
        {"code.log", {"Code"}, "", Match::name},
        {"code.plist", {"Code"}, "", Match::name},
        {"code.txt", {"Code"}, "", Match::none},
        {"code.desktop.bak", {"Code"}, "", Match::none},
        {".desktop", {"desktop"}, "", Match::none},
        // A name that only contains a token, or a token only part of it, is another program's.
        {"vscode-cpptools", {"Code", "VSCode"}, "com.microsoft.VSCode", Match::none},
        {"codeblocks", {"Code"}, "", Match::none},
        {"unicode", {"Code"}, "", Match::none},
        {"barcode-scanner", {"Code"}, "", Match::none},
        {"google-chrome", {"Go"}, "", Match::none},
        {"go-build", {"Go"}, "", Match::none},
        {"google-chrome", {"Chrome"}, "", Match::none},
        {"inkscape", {"Ink"}, "", Match::none},
        {"Ambrix", {"Brix"}, "", Match::none},
        {"zeta", {"Zeta Notes"}, "", Match::none},
        {"zeta-notes-backup", {"Zeta Notes"}, "", Match::none},
        // The bundle identifier: equal, or followed by ".", "-" or nothing.
        {"com.microsoft.VSCode", {}, "com.microsoft.VSCode", Match::identifier},
        {"com.microsoft.vscode.ShipIt", {}, "com.microsoft.VSCode", Match::identifier},
        {"com.microsoft.VSCode-helper", {}, "com.microsoft.VSCode", Match::identifier},
        {"com.microsoft.VSCode.desktop", {}, "com.microsoft.VSCode", Match::identifier},
        {"com-microsoft-vscode", {}, "com.microsoft.VSCode", Match::identifier},
        {"com.microsoft.VSCodeInsiders", {}, "com.microsoft.VSCode", Match::none},
        {"com.microsoft.VSCod", {}, "com.microsoft.VSCode", Match::none},
        // A vendor-only identifier owns only what equals it, never its other programs' entries.
        {"org.desktop", {}, "org.desktop", Match::identifier},
        {"org.desktop.Files", {}, "org.desktop", Match::none},
        {"abc-x", {}, "abc", Match::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppUninstallManager::xdgNameMatch(QString::fromUtf8(c.entry), c.tokens, QString::fromUtf8(c.bundleId)),
                  c.match)
            << c.entry << " / " << c.tokens.join(u',').toStdString() << " / " << c.bundleId;
    }
}

class UninstallXdg : public test::UninstallTree {
protected:
    void SetUp() override
    {
        UninstallTree::SetUp();
        programFolder = root + QStringLiteral("/bin");
        ASSERT_TRUE(test::sandbox::makeDesktop(paths.home, programFolder));
        paths.programFolders = {root + QStringLiteral("/nowhere"), programFolder};
    }

    QStringList offered(const QString& name, const QString& bundleId)
    {
        const QString bundle = QStringLiteral("Applications/") + name + QStringLiteral(".app");
        const QString path = QFileInfo::exists(root + u'/' + bundle) ? root + u'/' + bundle : makeBundle(bundle, bundleId, name);
        AppUninstallManager manager(environment());
        AppIdentity app;
        app.url = QUrl::fromLocalFile(path);
        app.bundleId = bundleId;
        app.name = name;
        app.defaultName = name;
        app.bundleName = name;
        QStringList found;
        for (const AppUninstallItem& item : manager.scanItems(app)) {
            found.append(item.displayPath);
        }
        return found;
    }

    QString programFolder;
};

// The sandbox home of a desktop: each application is offered its bundle and exactly its own
// files; other programs' folders and the launcher's own never.
TEST_F(UninstallXdg, EachApplicationIsOfferedExactlyItsOwnFiles)
{
    for (const test::sandbox::App& app : test::sandbox::apps()) {
        SCOPED_TRACE(app.name.toStdString());
        QStringList expected = {root + QStringLiteral("/Applications/") + app.name + QStringLiteral(".app")};
        for (const QString& relative : app.offered) {
            expected.append(QStringLiteral("~/") + relative);
        }
        EXPECT_EQ(offered(app.name, app.bundleId).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
    // Only reading happened: the whole desktop is still in place.
    for (const QString& file : test::sandbox::desktopFiles()) {
        EXPECT_TRUE(QFileInfo::exists(paths.home + u'/' + file)) << file.toStdString();
    }
}

// A bare name that an installed program answers to belongs to that program; one that only the
// bundle answers to, or that leads into the bundle, is the application's.
TEST_F(UninstallXdg, ANameAProgramOnThePathAnswersToIsThatPrograms)
{
    make(QStringLiteral("home/al/.local/share/Nautilus Tool/x"));
    EXPECT_EQ(offered(QStringLiteral("Nautilus"), QStringLiteral("com.example.nautilus")).size(), 1);
    // "Nautilus Tool" is on no PATH: its folder is its own.
    EXPECT_EQ(offered(QStringLiteral("Nautilus Tool"), QStringLiteral("com.example.tool")).last(),
              QStringLiteral("~/.local/share/Nautilus Tool"));
    // Without the program, the bundle of that name owns the folder.
    paths.programFolders.clear();
    EXPECT_EQ(offered(QStringLiteral("Nautilus"), QStringLiteral("com.example.nautilus")).last(),
              QStringLiteral("~/.local/share/nautilus"));
    // A command the bundle itself puts on the PATH does not make the folder another's.
    paths.programFolders = {programFolder};
    ASSERT_TRUE(QFile::remove(programFolder + QStringLiteral("/nvim")));
    const QString bundle = makeBundle(QStringLiteral("Applications/Nvim.app"), QStringLiteral("com.example.nvim"),
                                      QStringLiteral("nvim"));
    ASSERT_TRUE(QFile::link(bundle + QStringLiteral("/Contents/MacOS/nvim"), programFolder + QStringLiteral("/nvim")));
    ASSERT_TRUE(QFile::setPermissions(bundle + QStringLiteral("/Contents/MacOS/nvim"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(offered(QStringLiteral("Nvim"), QStringLiteral("com.example.nvim")).last(),
              QStringLiteral("~/.local/state/nvim"));
}

// The launcher's own folders, what is inside them and what holds them are never offered: as
// written, through a link on the way, as the XDG variables name them through a link, and as the
// target of a link.
TEST_F(UninstallXdg, TheLaunchersOwnFilesAreNeverOffered)
{
    const QString h = paths.home;
    ASSERT_TRUE(QFile::link(paths.configHome, root + QStringLiteral("/configLink")));
    ASSERT_TRUE(QFile::link(paths.dataHome + QStringLiteral("/Ambrix"), paths.configHome + QStringLiteral("/store-link")));
    make(QStringLiteral("elsewhere/Ambrix/Preferences/app.veltrano.Ambrix.plist"));
    const QStringList expectedOwn = {paths.configHome + QStringLiteral("/Ambrix"), paths.dataHome + QStringLiteral("/Ambrix"),
                                     paths.dataHome + QStringLiteral("/app.veltrano.Ambrix"),
                                     paths.cacheHome + QStringLiteral("/app.veltrano.Ambrix"),
                                     paths.autostart() + QStringLiteral("/app.veltrano.Ambrix.desktop")};
    EXPECT_EQ(paths.launcherOwnPaths(), expectedOwn);
    for (const QString& own : test::sandbox::launcherOwnPaths()) {
        EXPECT_FALSE(paths.mayOffer(h + u'/' + own)) << own.toStdString();
    }
    const QPair<QString, bool> cases[] = {
        {h + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite-wal"), false},
        {h + QStringLiteral("/.local/share/Ambrix/AppIcons"), false},
        {h + QStringLiteral("/.config/Ambrix/Preferences"), false},
        {h + QStringLiteral("/.local/share/app.veltrano.Ambrix/Logs"), false},
        {h + QStringLiteral("/.config/AMBRIX"), true}, // another folder: names are case-sensitive on Linux
        {h + QStringLiteral("/.config/Ambrix-Tools"), true},
        {root + QStringLiteral("/configLink/Ambrix"), false},
        {paths.configHome + QStringLiteral("/store-link"), false}, // a link to the store's folder
        {root + QStringLiteral("/elsewhere/Ambrix"), true},
    };
    for (const auto& [path, mayOffer] : cases) {
        EXPECT_EQ(paths.mayOffer(path), mayOffer) << path.toStdString();
    }
    // With $XDG_CONFIG_HOME named through a link, the real settings folder is still the launcher's.
    UninstallPaths linked = paths;
    linked.configHome = root + QStringLiteral("/configLink");
    EXPECT_FALSE(linked.mayOffer(paths.configHome + QStringLiteral("/Ambrix")));
    // A settings folder that is itself a link elsewhere: its target is kept too.
    ASSERT_TRUE(QDir(paths.configHome + QStringLiteral("/Ambrix")).removeRecursively());
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/elsewhere/Ambrix"), paths.configHome + QStringLiteral("/Ambrix")));
    EXPECT_FALSE(paths.mayOffer(root + QStringLiteral("/elsewhere/Ambrix")));
    EXPECT_FALSE(paths.mayOffer(paths.configHome + QStringLiteral("/Ambrix")));

    // An application named like the launcher, or like any part of its name, gets none of it, in
    // the XDG folders or as a direct candidate.
    for (const char* name : {"Ambrix", "ambrix", "Brix", "app.veltrano.Ambrix"}) {
        SCOPED_TRACE(name);
        for (const QString& path : offered(QString::fromUtf8(name), QStringLiteral("app.veltrano"))) {
            EXPECT_FALSE(path.contains(QStringLiteral("Ambrix"), Qt::CaseSensitive) && path.startsWith(u'~'))
                << path.toStdString();
        }
    }
}

} // namespace
} // namespace ambrix
