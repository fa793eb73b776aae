// The backup file: the sealed box's byte layout and key, the JSON writer and its strict reader,
// and the order in which reading fails.
#include "backup/BackupCoding.h"
#include "backup/BackupFile.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/SealedBox.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace ambrix::test {
namespace {

using platform::SealedBox;

// The same derivation the program uses by default; the first seal test pins its bytes.
QByteArray defaultKey()
{
    return BackupFile::keyFromString(BackupFile::defaultKeyString);
}

// Covers both kinds of group, a group on page -1, an application with every field against one with
// optionals unset, a non-ASCII name, a URL with a space and a trailing slash, and a source id that
// the writer must turn to upper case.
BackupContainer sampleContainer()
{
    BackupContainer container;
    // 1'781'000'000'250 ms is 1781000000.25 s; the quarter second has to survive the two-decimal
    // exportDate the writer emits.
    container.metadata = {1, QStringLiteral("42"),
                          QDateTime::fromMSecsSinceEpoch(1'781'000'000'250LL, Qt::UTC)};
    container.data.setting = {8, 6, BrowsingStyleType::scroll};
    container.data.groups = {{QStringLiteral("G1"), QStringLiteral("Work"), true, 0, 3},
                             {QStringLiteral("G2"), QString(), false, -1, 0}};
    AppDTO full;
    full.groupId = QStringLiteral("G1");
    full.id = QStringLiteral("A1");
    full.bundleId = QStringLiteral("org.example.Notes");
    full.bundleName = QStringLiteral("Notes");
    full.version = QStringLiteral("2.1");
    full.build = QString();
    full.name = QStringLiteral("Notes «ünï»");
    full.order = 2;
    full.url = QUrl::fromLocalFile(QStringLiteral("/Applications/My Notes.app/"));
    // An empty alias is still written, as "", while bare leaves alias and groupId unset, so they
    // are left out of the output; both cases are checked in the writer test.
    full.alias = QString();
    full.hidden = false;
    AppDTO bare;
    bare.id = QStringLiteral("A2");
    bare.bundleId = QStringLiteral("org.example.Bare");
    // Empty rather than unset, so these three members are written as "".
    bare.bundleName = bare.version = bare.build = QString();
    bare.name = QStringLiteral("Bare");
    bare.order = 0;
    bare.url = QUrl::fromLocalFile(QStringLiteral("/opt/Bare.app"));
    bare.hidden = true;
    container.data.apps = {full, bare};
    // Given in lower case; the writer emits the id in upper case.
    container.data.sources = {{QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")),
                               QStringLiteral("/Games"), 1, false}};
    return container;
}

// ---- The seal ----

TEST(BackupSeal, TheKeyIsTheSha256OfTheThirteenCharacterStringAndCanBeMovedToASetting)
{
    EXPECT_EQ(BackupFile::defaultKeyString.size(), 13);
    EXPECT_EQ(defaultKey().toHex(), QByteArray("08d898d8aa4f55ae56c3998cc9010f323ea5f2a2da2d676ccc90f69bd3fca48a"));

    platform::UserDefaults defaults(QStringLiteral("test.backup.key"));
    // The fallback to the default key holds for an absent, empty or non-string setting. Only a
    // non-empty string replaces the key, and it is hashed the same way as the default.
    EXPECT_EQ(BackupFile::keyFromSettings(defaults), defaultKey()); // absent
    defaults.setString(BackupFile::keyStringSettingKey, QString());
    EXPECT_EQ(BackupFile::keyFromSettings(defaults), defaultKey()); // empty
    defaults.setInteger(BackupFile::keyStringSettingKey, 7);
    EXPECT_EQ(BackupFile::keyFromSettings(defaults), defaultKey()); // ill-typed
    defaults.setString(BackupFile::keyStringSettingKey, QStringLiteral("AnotherKey123"));
    EXPECT_EQ(BackupFile::keyFromSettings(defaults), BackupFile::keyFromString(QStringLiteral("AnotherKey123")));
}

TEST(BackupSeal, KnownAnswersPinTheCipherAndTheCombinedLayout)
{
    // The AES-256-GCM reference vector with a 96-bit nonce and no associated data.
    const QByteArray key = QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
    const QByteArray plaintext = QByteArray::fromHex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5a"
        "a0de657ba637b391aafd255");
    const QByteArray expected = QByteArray::fromHex(
        "cafebabefacedbaddecaf888"
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e639"
        "3ba7a0abcc9f662898015ad"
        "b094dac5d93471bdec1a502270e3cc6c");
    // The nonce is passed in, so the output is fixed. open takes only the key because it reads the
    // nonce back from the front of the sealed bytes.
    EXPECT_EQ(SealedBox::seal(plaintext, key, nonce), expected);
    EXPECT_EQ(SealedBox::open(expected, key), plaintext);

    // A document under the program's key: nonce, ciphertext, tag, 28 bytes more than the JSON.
    const QByteArray json = R"({"metadata":{"version":1}})";
    // A fixed nonce pins the sealed bytes under the program's key.
    const QByteArray sealed = *SealedBox::seal(json, defaultKey(), QByteArray::fromHex("000102030405060708090a0b"));
    EXPECT_EQ(sealed.toHex(), QByteArray("000102030405060708090a0bacc5af9778636ec64ae2951356020971ef0bacb4af7e4a9aa0"
                                         "1405c85fb13b50ba318e506f435407e908"));
    // 12 bytes of nonce plus 16 bytes of tag give the 28.
    EXPECT_EQ(sealed.size(), json.size() + 28);
}

TEST(BackupSeal, SealingTwiceGivesDifferentFilesThatReadBackEqual)
{
    const BackupContainer container = sampleContainer();
    const QByteArray first = *BackupFile::seal(container, defaultKey());
    const QByteArray second = *BackupFile::seal(container, defaultKey());
    // Without an explicit nonce each seal draws a new one, so the first 12 bytes and everything
    // after them differ.
    EXPECT_NE(first, second);
    EXPECT_NE(first.left(12), second.left(12));
    // Shows that BackupFile::seal seals exactly the BackupCoding JSON and adds nothing else.
    EXPECT_EQ(first.size(), BackupCoding::encode(container).size() + 28);
    for (const QByteArray& sealed : {first, second}) {
        const auto read = BackupFile::open(sealed, defaultKey());
        ASSERT_TRUE(std::holds_alternative<BackupContainer>(read));
        EXPECT_EQ(std::get<BackupContainer>(read), container);
    }
}

TEST(BackupSeal, AnyTamperingGivesFailedToReadBackupFile)
{
    const QByteArray sealed = *BackupFile::seal(sampleContainer(), defaultKey());
    // Flipping the lowest bit of any single byte must make authentication fail.
    auto flipped = [&](qsizetype at) {
        QByteArray copy = sealed;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        return copy;
    };
    // Exactly 28 bytes that do authenticate but contain no JSON, so this case fails at decoding,
    // not on length. The 27-byte case is shorter than nonce plus tag. The first 28 bytes of a real
    // file read part of the ciphertext as the tag.
    const QByteArray emptyDocument = *SealedBox::seal(QByteArray(), defaultKey());
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray key;
    } cases[] = {
        {"27 bytes", sealed.left(27), defaultKey()},
        {"28 bytes: a sealed empty document", emptyDocument, defaultKey()},
        {"28 bytes of a real file", sealed.left(28), defaultKey()},
        {"another key", sealed, BackupFile::keyFromString(QStringLiteral("AmbrixBackup2"))},
        {"first byte (nonce)", flipped(0), defaultKey()},
        {"a middle byte (ciphertext)", flipped(sealed.size() / 2), defaultKey()},
        {"last byte (tag)", flipped(sealed.size() - 1), defaultKey()},
        {"one byte more", sealed + 'x', defaultKey()},
        {"empty", QByteArray(), defaultKey()},
    };
    // Every case gives the same description, so the message does not tell which step refused the
    // file.
    for (const auto& each : cases) {
        const auto read = BackupFile::open(each.bytes, each.key);
        ASSERT_TRUE(std::holds_alternative<BackupImportError>(read)) << each.name;
        EXPECT_EQ(std::get<BackupImportError>(read).errorDescription(), QStringLiteral("Failed to read backup file"))
            << each.name;
    }
}

// ---- The JSON ----

TEST(BackupJson, TheWriterIsCompactEscapesSlashesAndLeavesOutAbsentOptionals)
{
    const QByteArray json = BackupCoding::encode(sampleContainer());
    // No white space between tokens (outside strings).
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        // A backslash inside a string skips the escaped character, so \" does not end the string.
        if (inString && c == '\\') {
            ++i;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            ASSERT_FALSE(c == ' ' || c == '\n' || c == '\t' || c == '\r') << json.constData();
        }
    }
    EXPECT_TRUE(json.contains(R"("url":"file:\/\/\/Applications\/My%20Notes.app\/")")) << json.constData();
    EXPECT_TRUE(json.contains(R"("path":"\/Games")"));
    // Every "/" in the text is escaped.
    for (qsizetype i = json.indexOf('/'); i >= 0; i = json.indexOf('/', i + 1)) {
        ASSERT_EQ(json.at(i - 1), '\\') << json.constData();
    }
    EXPECT_TRUE(json.contains(R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E")"));
    // exportDate counts seconds from 2001-01-01 UTC, as the shuffled-order test shows:
    // 1781000000.25 - 978307200 = 802692800.25, written with two decimals.
    EXPECT_TRUE(json.contains("\"exportDate\":" + QByteArray::number(1'781'000'000.25 - 978'307'200.0, 'f', 2)));

    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray apps = root[QStringLiteral("data")][QStringLiteral("apps")].toArray();
    const QJsonObject full = apps[0].toObject();
    const QJsonObject bare = apps[1].toObject();
    EXPECT_EQ(full[QStringLiteral("alias")], QJsonValue(QString())); // an empty alias stays
    EXPECT_EQ(full[QStringLiteral("groupId")], QJsonValue(QStringLiteral("G1")));
    EXPECT_FALSE(bare.contains(QStringLiteral("alias")));
    EXPECT_FALSE(bare.contains(QStringLiteral("groupId")));
    for (const char* key : {"bundleName", "version", "build"}) {
        EXPECT_EQ(bare[QLatin1String(key)], QJsonValue(QString())) << key;
    }
    // The scroll style is written as 1; the shuffled test reads 0 as paged.
    EXPECT_EQ(root[QStringLiteral("data")][QStringLiteral("setting")].toObject(),
              (QJsonObject{{QStringLiteral("columns"), 8}, {QStringLiteral("rows"), 6},
                           {QStringLiteral("browsingStyle"), 1}}));
}

TEST(BackupJson, WhatIsWrittenReadsBackEqual)
{
    const BackupContainer container = sampleContainer();
    const std::optional<BackupContainer> read = BackupCoding::decode(BackupCoding::encode(container));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, container);
}

// A valid document as JSON objects, for the cases to change.
QJsonObject documentObject()
{
    return QJsonDocument::fromJson(BackupCoding::encode(sampleContainer())).object();
}

// Sets a value at a path of object keys and array indexes ("data.apps.0.url"); an undefined
// value removes the member.
void setAt(QJsonObject& root, const QStringList& path, const QJsonValue& value);

// Takes the first key of the path. On an array it converts that key to an index and replaces the
// element. On an object, the last key sets the member, or removes it when the value is undefined.
// A deeper key recurses into the member; a missing member becomes an empty object, so the path is
// created. For "data.apps.0.url" the recursion goes data, then apps, then element 0, then url.
// Each level returns a rebuilt copy, because JSON values are held by value.
QJsonValue setIn(const QJsonValue& node, QStringList path, const QJsonValue& value)
{
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = head.toInt();
        array[index] = path.isEmpty() ? value : setIn(array[index], path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value.isUndefined()) {
            object.remove(head);
        } else {
            object[head] = value;
        }
    } else {
        object[head] = setIn(object[head], path, value);
    }
    return object;
}

void setAt(QJsonObject& root, const QStringList& path, const QJsonValue& value)
{
    // The root is replaced by the copy rebuilt along the path.
    root = setIn(root, path, value).toObject();
}

TEST(BackupJson, TheDecodeTable)
{
    // The two failures are told apart only by the error description.
    enum class Expect { reads, decodeFailed, unsupported };
    // An undefined value makes setAt remove the member.
    const QJsonValue missing(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    // The version member is checked for type and wholeness while decoding, before its value is
    // compared: 0 and -3 pass, and only 2 is refused as unsupported. browsingStyle accepts only 0
    // and 1. Optional members (bundleName, version, groupId) may be null or missing, but name and
    // hidden may not. A URL must be an absolute file URL with no host, query or fragment. A source
    // id may be lower case but not braced. Extra members are ignored.
    const struct {
        const char* name;
        QString path;
        QJsonValue value;
        Expect expect;
    } cases[] = {
        {"valid", QString(), {}, Expect::reads},
        {"apps missing", "data.apps", missing, Expect::decodeFailed},
        {"metadata null", "metadata", null, Expect::decodeFailed},
        {"version missing", "metadata.version", missing, Expect::decodeFailed},
        {"version a string", "metadata.version", "1", Expect::decodeFailed},
        {"version a fraction", "metadata.version", 1.5, Expect::decodeFailed},
        {"version 0 reads", "metadata.version", 0, Expect::reads},
        {"version -3 reads", "metadata.version", -3, Expect::reads},
        {"version 2", "metadata.version", 2, Expect::unsupported},
        {"exportDate a string", "metadata.exportDate", "2026", Expect::decodeFailed},
        {"browsingStyle 2", "data.setting.browsingStyle", 2, Expect::decodeFailed},
        {"browsingStyle -1", "data.setting.browsingStyle", -1, Expect::decodeFailed},
        {"columns a bool", "data.setting.columns", true, Expect::decodeFailed},
        {"rows missing", "data.setting.rows", missing, Expect::decodeFailed},
        {"group id a number", "data.groups.0.id", 5, Expect::decodeFailed},
        {"group isFolder 1", "data.groups.0.isFolder", 1, Expect::decodeFailed},
        {"group page null", "data.groups.1.page", null, Expect::decodeFailed},
        {"group not an object", "data.groups.1", "G2", Expect::decodeFailed},
        {"app url not a URL", "data.apps.0.url", "http://[::1", Expect::decodeFailed},
        {"app url relative", "data.apps.0.url", "Notes.app", Expect::decodeFailed},
        {"app url http", "data.apps.0.url", "https://example.org/x.app", Expect::decodeFailed},
        {"app url a number", "data.apps.0.url", 3, Expect::decodeFailed},
        {"app url with a fragment", "data.apps.0.url", "file:///Applications/Notes.appNot##es", Expect::decodeFailed},
        {"app url with a query", "data.apps.0.url", "file:///Applications/Notes.app?x=1", Expect::decodeFailed},
        {"app url on a host", "data.apps.0.url", "file://server/Applications/Notes.app", Expect::decodeFailed},
        {"app url on localhost reads", "data.apps.0.url", "file:///Applications/Notes%20Pro.app", Expect::reads},
        {"app hidden missing", "data.apps.1.hidden", missing, Expect::decodeFailed},
        {"app name null", "data.apps.1.name", null, Expect::decodeFailed},
        {"app bundleName null reads", "data.apps.0.bundleName", null, Expect::reads},
        {"app version missing reads", "data.apps.0.version", missing, Expect::reads},
        {"app alias a number", "data.apps.0.alias", 4, Expect::decodeFailed},
        {"app groupId null reads", "data.apps.0.groupId", null, Expect::reads},
        {"source id lower case reads", "data.sources.0.id", "0f8fad5b-d9cb-469f-a165-70867728950e", Expect::reads},
        {"source id with braces", "data.sources.0.id", "{0F8FAD5B-D9CB-469F-A165-70867728950E}",
         Expect::decodeFailed},
        {"source id not a UUID", "data.sources.0.id", "source-1", Expect::decodeFailed},
        {"source type 1e300", "data.sources.0.type", QJsonValue(1e300), Expect::decodeFailed},
        {"source enabled missing", "data.sources.0.enabled", missing, Expect::decodeFailed},
        {"extra top-level member", "comment", "made by hand", Expect::reads},
        {"extra app member", "data.apps.0.iconColour", QJsonObject{{"r", 1}}, Expect::reads},
        {"sources empty", "data.sources", QJsonArray(), Expect::reads},
    };
    // Each case starts from a fresh valid document, so only one change is tested at a time; an
    // empty path leaves the document unchanged.
    for (const auto& each : cases) {
        QJsonObject root = documentObject();
        if (!each.path.isEmpty()) {
            setAt(root, each.path.split(QLatin1Char('.')), each.value);
        }
        // decodeDocument is the JSON stage of reading a file, after unsealing, and returns the
        // same variant as open.
        const auto read = BackupFile::decodeDocument(QJsonDocument(root).toJson(QJsonDocument::Compact));
        switch (each.expect) {
        case Expect::reads:
            EXPECT_TRUE(std::holds_alternative<BackupContainer>(read)) << each.name;
            break;
        case Expect::decodeFailed:
            ASSERT_TRUE(std::holds_alternative<BackupImportError>(read)) << each.name;
            EXPECT_EQ(std::get<BackupImportError>(read).errorDescription(),
                      QStringLiteral("Failed to read backup file"))
                << each.name;
            break;
        case Expect::unsupported:
            ASSERT_TRUE(std::holds_alternative<BackupImportError>(read)) << each.name;
            EXPECT_EQ(std::get<BackupImportError>(read).errorDescription(),
                      QStringLiteral("Backup version is not supported"))
                << each.name;
            break;
        }
    }
}

TEST(BackupJson, RestoredApplicationFoldersAreNormalisedAbsoluteFolderPaths)
{
    // type 0 system, 1 below the home folder (kept from the home folder on), 2 external.
    const struct {
        qint64 type;
        const char* path;
        bool reads;
    } cases[] = {
        {0, "/srv/apps", true},
        {2, "/media/usb/Apps", true},
        {0, "/opt/My Apps", true},
        {0, "/proceedings", true}, // a name that only starts like /proc
        {1, "/Applications", true},
        {1, "", true}, // the home folder itself
        {0, "/", false},
        {2, "/", false},
        {1, "/", false},
        {0, "/proc", false},
        {0, "/proc/self/root", false},
        {0, "/sys/kernel", false},
        {2, "/dev", false},
        {0, "../../etc", false},
        {1, "/../../etc", false},
        {1, "Applications", false},
        {0, "", false},
        {0, "srv/apps", false},
        {0, "/srv/../etc", false},
        {0, "/srv/./apps", false},
        {0, "/srv//apps", false},
        {0, "/srv/apps/", false},
        {2, "/media/usb\\0/Apps", false},
        {7, "../x", false}, // a kind this program does not know is still no relative path
    };
    // A path reads only when it is absolute, except that type 1 also accepts the empty home
    // folder, and "/Applications" counts from home. It must have no empty, "." or ".." segment, no
    // trailing slash and no NUL, and must not be the root or lie under /proc, /sys or /dev.
    // "/proceedings" reads, so the check is by whole segment, not by prefix. An accepted path is
    // kept exactly as written.
    for (const auto& c : cases) {
        QString path = QString::fromUtf8(c.path);
        // The table's literal backslash-zero stands for a NUL character, which a C string literal
        // cannot carry into the path.
        path.replace(QStringLiteral("\\0"), QString(QChar(0)));
        SCOPED_TRACE(testing::Message() << c.type << " '" << c.path << "'");
        QJsonObject root = documentObject();
        setAt(root, {"data", "sources", "0", "type"}, c.type);
        setAt(root, {"data", "sources", "0", "path"}, path);
        const auto read = BackupFile::decodeDocument(QJsonDocument(root).toJson(QJsonDocument::Compact));
        if (c.reads) {
            ASSERT_TRUE(std::holds_alternative<BackupContainer>(read));
            EXPECT_EQ(std::get<BackupContainer>(read).data.sources.value(0).path, path);
        } else {
            ASSERT_TRUE(std::holds_alternative<BackupImportError>(read));
            // Compares the whole error with decodeFailed(), not just its description.
            EXPECT_EQ(std::get<BackupImportError>(read), BackupImportError::decodeFailed());
        }
    }
}

TEST(BackupJson, AbsentOptionalsAndLowerCaseIdsReadAsTheirValues)
{
    QJsonObject root = documentObject();
    // Null and a missing member both read as an unset optional, while build, which is present as
    // "", stays an empty string.
    setAt(root, {"data", "apps", "0", "bundleName"}, QJsonValue::Null);
    setAt(root, {"data", "apps", "0", "version"}, QJsonValue::Undefined);
    setAt(root, {"data", "sources", "0", "id"}, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    setAt(root, {"data", "apps", "1", "order"}, QJsonValue(1e3)); // a whole number written as a real
    // The indented toJson output decodes too; white space between tokens does not matter to the
    // reader.
    const std::optional<BackupContainer> read = BackupCoding::decode(QJsonDocument(root).toJson());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->data.apps[0].bundleName);
    EXPECT_FALSE(read->data.apps[0].version);
    EXPECT_EQ(read->data.apps[0].build, QString());
    EXPECT_EQ(read->data.apps[1].order, 1000);
    EXPECT_EQ(read->data.sources[0].id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    // The two-decimal date restores the 250 ms exactly.
    EXPECT_EQ(read->metadata.exportDate, sampleContainer().metadata.exportDate);
}

TEST(BackupJson, MembersInAnyOrderReadTheSame)
{
    // Members are in a different order on every level, sources is empty, the application leaves
    // out every optional member, and buildVersion holds an escaped slash.
    const QByteArray shuffled =
        R"({"data":{"sources":[],"groups":[{"order":1,"page":0,"isFolder":false,"name":"","id":"G"}],)"
        R"("setting":{"browsingStyle":0,"rows":5,"columns":7},"apps":[{"hidden":false,"url":"file:\/\/\/A.app",)"
        R"("order":0,"name":"A","bundleId":"a","id":"A","groupId":"G"}]},)"
        R"("metadata":{"exportDate":0.5,"buildVersion":"N\/A","version":1}})";
    const std::optional<BackupContainer> read = BackupCoding::decode(shuffled);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->metadata.buildVersion, QStringLiteral("N/A"));
    // 0.5 seconds from the reference date gives half a second past midnight on 2001-01-01 UTC.
    EXPECT_EQ(read->metadata.exportDate, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(read->data.apps.value(0).url, QUrl(QStringLiteral("file:///A.app")));
    // The setting is read by member name, not position: columns 7, rows 5, and browsingStyle 0
    // read as paged.
    EXPECT_EQ(read->data.setting, (SettingDTO{7, 5, BrowsingStyleType::paged}));
}

TEST(BackupJson, RestoredColumnsAndRowsStayWithinThePreferencesRange)
{
    const struct {
        qint64 columns, rows;
        int expectedColumns, expectedRows;
    } cases[] = {{7, 5, 7, 5}, {0, -4, 4, 4}, {4, 15, 4, 15}, {16, 3, 15, 4},
                 {9'000'000'000'000LL, std::numeric_limits<qint64>::min(), 15, 4}};
    for (const auto& each : cases) {
        QJsonObject root = documentObject();
        setAt(root, {"data", "setting", "columns"}, each.columns);
        setAt(root, {"data", "setting", "rows"}, each.rows);
        const std::optional<BackupContainer> read = BackupCoding::decode(QJsonDocument(root).toJson());
        ASSERT_TRUE(read) << each.columns;
        EXPECT_EQ(read->data.setting.columns, each.expectedColumns) << each.columns;
        EXPECT_EQ(read->data.setting.rows, each.expectedRows) << each.rows;
    }
}

TEST(BackupJson, GarbageAndNonObjectsDoNotDecode)
{
    // Empty input, an array, null, truncated JSON, bytes that are not valid UTF-8 and an object
    // missing every required member all decode to nothing.
    for (const QByteArray& text : {QByteArray(), QByteArray("[]"), QByteArray("null"), QByteArray("{\"metadata\":"),
                                   QByteArray("\xff\xfe{}"), QByteArray("{}")}) {
        EXPECT_FALSE(BackupCoding::decode(text)) << text.constData();
    }
}

// ---- Files ----

TEST(BackupFileRead, FailuresComeInTheReadingOrder)
{
    const QString folder = makeTempDir(QStringLiteral("backup-files"));
    const QByteArray key = defaultKey();
    // A successful read is mapped to "read", so one comparison covers both outcomes.
    auto errorOf = [&](const QString& path) {
        const auto read = BackupFile::read(path, key);
        return std::holds_alternative<BackupImportError>(read) ? std::get<BackupImportError>(read).errorDescription()
                                                               : QStringLiteral("read");
    };
    EXPECT_EQ(errorOf(folder + QStringLiteral("/none.ambrix")), QStringLiteral("Backup file not found"));
    // An empty path counts as not found; a folder exists but cannot be read as a file, so it is a
    // read failure instead.
    EXPECT_EQ(errorOf(QString()), QStringLiteral("Backup file not found"));
    EXPECT_EQ(errorOf(folder), QStringLiteral("Failed to read backup file")); // a folder

    BackupContainer later = sampleContainer();
    // A full, valid document with version 2 decodes and then stops at the version check.
    later.metadata.version = 2;
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/later.ambrix"), *BackupFile::seal(later, key)));
    EXPECT_EQ(errorOf(folder + QStringLiteral("/later.ambrix")), QStringLiteral("Backup version is not supported"));

    // A later version that no longer decodes fails on decoding first.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/later-shape.ambrix"),
                          *SealedBox::seal(R"({"metadata":{"version":2}})", key)));
    EXPECT_EQ(errorOf(folder + QStringLiteral("/later-shape.ambrix")), QStringLiteral("Failed to read backup file"));

    // Past the size cap the file is refused unread, even when it starts with a good backup.
    const QByteArray good = *BackupFile::seal(sampleContainer(), key);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/good.ambrix"), good));
    EXPECT_EQ(errorOf(folder + QStringLiteral("/good.ambrix")), QStringLiteral("read"));
    QFile huge(folder + QStringLiteral("/huge.ambrix"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(good);
    ASSERT_TRUE(huge.resize(BackupFile::maximumFileSize + 1)); // sparse
    huge.close();
    EXPECT_EQ(errorOf(huge.fileName()), QStringLiteral("Failed to read backup file"));
}

TEST(BackupFileRead, TheSuggestedNameIsTheLocalMinuteOfTheExport)
{
    // The name uses local time and drops the seconds: 09:05:59 gives 0905, and one second later
    // 09:06:00 gives 0906.
    const QDateTime moment(QDate(2026, 3, 7), QTime(9, 5, 59), Qt::LocalTime);
    EXPECT_EQ(BackupFile::suggestedFileName(moment), QStringLiteral("Ambrix_Backup_20260307_0905.ambrix"));
    EXPECT_EQ(BackupFile::suggestedFileName(moment.addSecs(1)), QStringLiteral("Ambrix_Backup_20260307_0906.ambrix"));
}

TEST(BackupFileType, RegisteringTheTypeTeachesTheMimeDatabaseTheExtension)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const auto noRefresh = [](const QString&) {};
    // Registering again with the description already in place still succeeds; the no-op stands in
    // for the database build.
    ASSERT_TRUE(BackupFile::registerFileType(dataHome, noRefresh));
    ASSERT_TRUE(BackupFile::registerFileType(dataHome, noRefresh)); // again: unchanged
    const QString installed = dataHome + QStringLiteral("/mime/packages/app.veltrano.Ambrix.backup.xml");
    EXPECT_TRUE(readFile(installed).contains(R"(<glob pattern="*.ambrix"/>)"));
    // MatchExtension makes the file name alone decide the type, without reading contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("Ambrix_Backup_20260307_0905.ambrix"),
                                                           QMimeDatabase::MatchExtension);
    EXPECT_EQ(type.name(), BackupFile::mimeType);
    EXPECT_TRUE(type.inherits(QStringLiteral("application/octet-stream")));
    // An empty data home is refused.
    EXPECT_FALSE(BackupFile::registerFileType(QString(), noRefresh));
}

// Readers other than Qt (file managers, xdg-mime, gio, file) know only what the built database
// says: the database is built again after every write of the description, and whenever it is
// missing or older than the description, but not at a start that finds both current.
TEST(BackupFileType, TheMimeDatabaseIsRebuiltWhenTheDescriptionChangedOrTheDatabaseIsStale)
{
    // A temporary data home keeps the steps from touching the user's MIME folder and starts with
    // no description or database.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.path();
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString description = mimeFolder + QStringLiteral("/packages/app.veltrano.Ambrix.backup.xml");
    const QString database = mimeFolder + QStringLiteral("/mime.cache");
    QStringList asked;
    // Stands in for update-mime-database: a database newer than the description.
    const auto build = [&asked, &database](const QString& folder) {
        asked << folder;
        QFile cache(database);
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        // A time is set on an open file only.
        ASSERT_TRUE(cache.setFileTime(QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime));
        cache.close();
    };
    // Ages a file's modification time; the file is opened ReadWrite because a time can only be set
    // on an open file.
    const auto setAge = [](const QString& path, int secondsAgo) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    };

    // The steps run in order on the same folder, each one starting from the files the previous
    // step left.
    const struct {
        const char* name;
        std::function<void()> before;
        bool rebuilt;
    } steps[] = {
        {"first start writes the description", [] {}, true},
        {"a start that finds both current", [] {}, false},
        {"a description changed by something else", [&] {
             // The appended text makes the description differ from what registration writes, so it
             // is written again and a build follows.
             QFile file(description);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("<!-- -->");
         }, true},
        {"a description left by a start that never built the database", [&] {
             // The description is current but the database is missing, which alone calls for a
             // build.
             QFile::remove(database);
         }, true},
        {"a database older than the description", [&] {
             // The description is left unchanged, but the database is now 30 seconds older than
             // it, so a build follows.
             setAge(database, 60);
             setAge(description, 30);
         }, true},
        {"current again", [] {}, false},
    };
    for (const auto& step : steps) {
        // Cleared so each step checks only its own calls.
        asked.clear();
        step.before();
        ASSERT_TRUE(BackupFile::registerFileType(dataHome, build)) << step.name;
        // A build is asked for the mime folder, never the data home itself.
        EXPECT_EQ(asked, step.rebuilt ? QStringList{mimeFolder} : QStringList{}) << step.name;
    }
}

// The real tool, where it is installed: the built database names the type by the extension.
TEST(BackupFileType, TheInstalledToolBuildsADatabaseThatKnowsTheExtension)
{
    // Skipped rather than failed when the tool is absent, so the test depends on the machine.
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        GTEST_SKIP() << "update-mime-database is not installed";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Without a build function the real tool runs; the globs2 line it writes maps the extension to
    // the type, and mime.cache must exist afterwards.
    ASSERT_TRUE(BackupFile::registerFileType(home.path()));
    EXPECT_TRUE(readFile(home.path() + QStringLiteral("/mime/globs2")).contains("application/x-ambrix-backup:*.ambrix"));
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/mime/mime.cache")));
}

} // namespace
} // namespace ambrix::test
