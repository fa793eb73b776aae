#include "UninstallFixture.h"

#include "uninstall/AppUninstallManager.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using Category = AppUninstallItem::Category;
using Kind = AppUninstallItem::Kind;
using Rule = AppUninstallManager::TokenRule;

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
    };
    for (const Case& c : cases) {
        QStringList tokens;
        AppUninstallManager::insertIdentityToken(tokens, QString::fromUtf8(c.value), c.rule);
        EXPECT_EQ(tokens.size() == 1, c.admitted) << c.value;
    }
    QStringList tokens;
    AppUninstallManager::insertIdentityToken(tokens, QStringLiteral("ed") + QChar(0) + QStringLiteral("it"), Rule::name);
    EXPECT_TRUE(tokens.isEmpty());
}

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

TEST(UninstallItems, DisplayPathReplacesHomeOnlyAtAComponentBoundary)
{
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/home/al/x"), QStringLiteral("/home/al")), QStringLiteral("~/x"));
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/home/al"), QStringLiteral("/home/al/")), QStringLiteral("~"));
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/home/alice/x"), QStringLiteral("/home/al")),
              QStringLiteral("/home/alice/x"));
    EXPECT_EQ(AppUninstallManager::displayPath(QStringLiteral("/Library/x"), QStringLiteral("/home/al")),
              QStringLiteral("/Library/x"));
}

TEST(UninstallItems, SortIsAStrictWeakOrderingWithApplicationsFirst)
{
    const auto item = [](const char* path, Kind kind) {
        AppUninstallItem value;
        value.displayPath = QString::fromUtf8(path);
        value.kind = kind;
        return value;
    };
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

class UninstallScan : public test::UninstallTree {};

TEST_F(UninstallScan, FindsRelatedFilesByCategoryAndSkipsOtherVendors)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Editor.app"), QStringLiteral("com.example.editor"),
                                      QStringLiteral("EditorMain"));
    make(QStringLiteral("home/al/Library/Preferences/com.other.editor.plist"));
    make(QStringLiteral("home/al/Library/Preferences/com.example.editor.plist"));
    make(QStringLiteral("home/al/Library/Caches/editor-cache/data"), "12345");
    make(QStringLiteral("home/al/Library/Caches/editor x 10/"));
    make(QStringLiteral("home/al/Library/Caches/editor x 2/"));
    make(QStringLiteral("home/al/Library/Caches/.editor-hidden/"));
    make(QStringLiteral("home/al/Library/Caches/Unrelated/"));
    make(QStringLiteral("home/al/Library/Saved Application State/com.example.editor.savedState/"));
    make(QStringLiteral("home/al/Library/Application Support/Editor/"));
    make(QStringLiteral("home/al/Library/Logs/editor.plist"));
    make(QStringLiteral("home/al/Library/Logs/EditorMain.log"));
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
    for (const AppUninstallItem& item : items) {
        if (item.displayPath.endsWith(QStringLiteral("editor-cache"))) {
            EXPECT_EQ(item.size, 5);
        }
    }
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(UninstallScan, TokensFromOutsideInputNeverReachOtherFolders)
{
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
    for (const AppUninstallItem& item : items) {
        EXPECT_FALSE(item.path().contains(QStringLiteral("Documents"))) << item.path().toStdString();
    }

    // Even a token that got past admission yields only paths directly inside their folder.
    const QStringList candidates = manager.directCandidatePaths({QStringLiteral(".."), QStringLiteral("a/b"),
                                                                 QStringLiteral("Good")});
    ASSERT_FALSE(candidates.isEmpty());
    QStringList folders = {paths.configHome, paths.dataHome, paths.cacheHome, paths.stateHome, paths.autostart()};
    for (const QString& library : {paths.userLibrary(), paths.systemLibrary}) {
        for (const char* sub : {"Application Support", "Caches", "Containers", "Group Containers", "HTTPStorages", "Logs",
                                "WebKit", "Application Scripts", "Preferences", "Saved Application State"}) {
            folders.append(library + u'/' + QLatin1String(sub));
        }
    }
    int good = 0;
    for (const QString& candidate : candidates) {
        EXPECT_TRUE(folders.contains(QFileInfo(candidate).absolutePath())) << candidate.toStdString();
        EXPECT_FALSE(candidate.contains(QStringLiteral("/b")) || QFileInfo(candidate).fileName() == QStringLiteral(".."))
            << candidate.toStdString();
        good += QFileInfo(candidate).fileName().startsWith(QStringLiteral("Good")) ? 1 : 0;
    }
    EXPECT_EQ(good, folders.size());
}

TEST_F(UninstallScan, AnXdgVariablePointedAtHomeOffersNoOwnFolders)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Documents.app"), QStringLiteral("com.example.documents"),
                                      QStringLiteral("Documents"));
    make(QStringLiteral("home/al/Documents/thesis.txt"));
    paths.configHome = paths.home;
    paths.dataHome = paths.home + u'/';
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.bundleId = QStringLiteral("com.example.documents");
    app.name = QStringLiteral("Documents");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path(), bundle);
}

TEST_F(UninstallScan, SymbolicLinkToAnApplicationIsOneAliasItem)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Editor.app"), QStringLiteral("com.example.editor"),
                                      QStringLiteral("Editor"));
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
    EXPECT_EQ(items[0].size, QFile::encodeName(bundle).size()); // the link itself, never its target
}

TEST_F(UninstallScan, EmptyIdentityLogsAndYieldsOnlyTheBundle)
{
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
    EXPECT_EQ(logged(LogLevel::warning),
              QStringList{"Uninstall scan identity is empty for app=App, bundleId=abc, path=" + bundle});
}

TEST_F(UninstallScan, SameFolderReachedTwiceIsListedOnce)
{
    const QString bundle = makeBundle(QStringLiteral("Applications/Editor.app"), QString(), QStringLiteral("Editor"));
    make(QStringLiteral("home/al/Library/Caches/Editor/"));
    AppUninstallManager manager(environment());
    AppIdentity app;
    app.url = QUrl::fromLocalFile(bundle);
    app.name = QStringLiteral("Editor");
    app.alias = QStringLiteral("EDITOR");
    const QList<AppUninstallItem> items = manager.scanItems(app);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].displayPath, QStringLiteral("~/Library/Caches/Editor"));
}

TEST_F(UninstallScan, SizesSkipHiddenEntries)
{
    EXPECT_EQ(AppUninstallManager::itemSize(make(QStringLiteral("empty/"))), 0);
    make(QStringLiteral("hidden/.secret"), "abcdef");
    make(QStringLiteral("hidden/.folder/inner"), "abcdef");
    EXPECT_EQ(AppUninstallManager::itemSize(root + QStringLiteral("/hidden")), 0);
    make(QStringLiteral("full/a"), "abc");
    make(QStringLiteral("full/sub/b"), "abcd");
    EXPECT_EQ(AppUninstallManager::itemSize(root + QStringLiteral("/full")), 7);
}

} // namespace
} // namespace ambrix
