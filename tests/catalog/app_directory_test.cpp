/*
 * Tests the model of application folders: which paths count as system application folders, how a
 * folder is kept as a kind (system, user home, external) plus a text payload, and how that pair
 * travels through stored records and a keyed JSON form. Two parameterized suites take their cases
 * from tables: one for the system-folder check and one for the ways a decode can fail. The other
 * tests each check one behaviour of paths or rows. Several expectations are built on the home
 * folder of the test run, and one test creates home()/Applications on disk and leaves it there.
 */
#include "catalog/AppDirectory.h"
#include "platform/files/StandardPaths.h"

#include <QDir>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

using namespace ambrix;
using Kind = AppDirectoryPath::Kind;

namespace {

// The home folder as the platform reports it; expected full paths of userHome entries are built on
// it, so they follow whatever home the run has.
QString home()
{
    return platform::StandardPaths::home();
}

} // namespace

// --- System folders ----------------------------------------------------------------------

namespace {
// One path to classify and whether isInSystemAppDirectory must accept it.
struct SystemCase {
    const char* path;
    bool expected;
};
// Lets gtest print a failing parameter as its path instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SystemCase& c)
{
    return os << c.path;
}
class SystemAppDirectory : public ::testing::TestWithParam<SystemCase> {};
} // namespace

// Each path is made a file URL before the check, so the result depends only on the path text after
// standardizing.
TEST_P(SystemAppDirectory, MatchesStandardizedPathsAtComponentBoundaries)
{
    const SystemCase& c = GetParam();
    EXPECT_EQ(isInSystemAppDirectory(QUrl::fromLocalFile(QString::fromUtf8(c.path))), c.expected);
}

// Matches must fall on component boundaries ("/System/ApplicationsExtra" and "CoreServicesX"
// fail); "..", "." and "//" are resolved first, so "/Applications/../System/Applications" counts
// and "/System/Applications/../../Applications" does not. Case matters ("/system/applications"
// fails), and a folder itself counts with or without its trailing slash, while its parent
// "/System" does not.
INSTANTIATE_TEST_SUITE_P(
    Paths, SystemAppDirectory,
    ::testing::Values(SystemCase{"/System/Applications/Utilities/Terminal.app", true},
                      SystemCase{"/System/Library/CoreServices/Viewer.app", true},
                      SystemCase{"/System/Cryptexes/App/System/Applications/Browser.app", true},
                      SystemCase{"/Applications/Browser.app", false},
                      SystemCase{"/System/Applications", true},
                      SystemCase{"/System/Applications/", true},
                      SystemCase{"/System/ApplicationsExtra/App.app", false},
                      SystemCase{"/System/Library/CoreServicesX/App.app", false},
                      SystemCase{"/Applications/../System/Applications/Maps.app", true},
                      SystemCase{"/System/Applications/../../Applications/Maps.app", false},
                      SystemCase{"/System//Applications/./Maps.app", true},
                      SystemCase{"/system/applications/Maps.app", false},
                      SystemCase{"/System", false}));

// Exactly five folders, none of them /Applications; an empty URL lies in none of them.
TEST(SystemAppDirectory, ListsTheFiveFoldersWithoutApplications)
{
    const QStringList folders = systemAppDirectories();
    EXPECT_EQ(folders.size(), 5);
    EXPECT_FALSE(folders.contains(QStringLiteral("/Applications")));
    EXPECT_FALSE(isInSystemAppDirectory(QUrl()));
}

// --- Paths ---------------------------------------------------------------------------------

TEST(AppDirectoryPath, UserHomePayloadIsAppendedToTheHomeFolderAsText)
{
    // The userHome payload is joined to home as text: "/Applications" gives home +
    // "/Applications", and an empty payload gives home itself. fullPath keeps a system path as
    // written, trailing slash included, while standardizedPath resolves "/opt/apps/./tools/.." to
    // "/opt/apps" without the slash.
    const AppDirectoryPath apps = AppDirectoryPath::userHome(QStringLiteral("/Applications"));
    EXPECT_EQ(apps.fullPath(), home() + QStringLiteral("/Applications"));
    EXPECT_EQ(AppDirectoryPath::userHome(QString()).fullPath(), home());
    EXPECT_EQ(AppDirectoryPath::system(QStringLiteral("/opt/apps/")).fullPath(), QStringLiteral("/opt/apps/"));
    EXPECT_EQ(AppDirectoryPath::system(QStringLiteral("/opt/apps/./tools/..")).standardizedPath(),
              QStringLiteral("/opt/apps"));

    // The folder is made on disk before url() and displayName() are checked; url() below is
    // expected with a trailing slash.
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Applications")));
    // displayName is the last path component, here "Applications".
    const AppDirectory row{QUuid::createUuid(), apps, true, false};
    EXPECT_EQ(row.displayName(), QStringLiteral("Applications"));
    EXPECT_EQ(apps.url(), QUrl::fromLocalFile(home() + QStringLiteral("/Applications/")));
    // A trailing slash does not change the name: "/media/disk/Tools/" still gives "Tools"; the
    // null id plays no part.
    const AppDirectory tools{QUuid(), AppDirectoryPath::external(QStringLiteral("/media/disk/Tools/")), true, true};
    EXPECT_EQ(tools.displayName(), QStringLiteral("Tools"));
}

TEST(AppDirectoryPath, StoredFormIsTheCaseNumberAndThePayload)
{
    // Every kind must come back equal from its stored number and payload.
    for (Kind kind : {Kind::system, Kind::userHome, Kind::external}) {
        const AppDirectoryPath path(kind, QStringLiteral("/Apps"));
        const std::optional<AppDirectoryPath> back = AppDirectoryPath::fromStored(path.storedType(), path.payload());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, path);
    }
    // external is stored as 2 even with an empty payload; numbers that are no kind, such as 3 and
    // -1, give no path.
    EXPECT_EQ(AppDirectoryPath::external(QString()).storedType(), 2);
    EXPECT_FALSE(AppDirectoryPath::fromStored(3, QStringLiteral("/Apps")));
    EXPECT_FALSE(AppDirectoryPath::fromStored(-1, QStringLiteral("/Apps")));
}

TEST(AppDirectoryPath, EqualityAndHashingFollowCaseAndPayload)
{
    // Four entries, three distinct: the two identical system paths collapse, the external one
    // differs by kind, and "/Apps/" differs from "/Apps" because the payload is compared as
    // written, not standardized.
    const QSet<AppDirectoryPath> set = {AppDirectoryPath::system(QStringLiteral("/Apps")),
                                        AppDirectoryPath::system(QStringLiteral("/Apps")),
                                        AppDirectoryPath::external(QStringLiteral("/Apps")),
                                        AppDirectoryPath::system(QStringLiteral("/Apps/"))};
    EXPECT_EQ(set.size(), 3);
}

TEST(AppDirectoryPath, DefaultFoldersInScanOrder)
{
    // Order matters: three system folders first, then the user's own Applications.
    EXPECT_EQ(AppDirectoryPath::defaultPaths(),
              (QList<AppDirectoryPath>{AppDirectoryPath::system(QStringLiteral("/Applications")),
                                       AppDirectoryPath::system(QStringLiteral("/System/Applications")),
                                       AppDirectoryPath::system(
                                           QStringLiteral("/System/Cryptexes/App/System/Applications")),
                                       AppDirectoryPath::userHome(QStringLiteral("/Applications"))}));
}

TEST(AppDirectoryPath, ChosenFoldersAreClassifiedByWhereTheyLie)
{
    const QString h = home();
    struct Case {
        QString chosen;
        AppDirectoryPath expected;
    };
    // Inside home, a chosen path becomes userHome with the rest as payload, after standardizing
    // ("/x/../Apps" and "/Apps/" both give "/Apps"). "h-other" shares home's text but not a
    // component, so it stays system. /Volumes, /media and /run/media (and /Volumes itself) give
    // external with the full path; "/mediafiles" and "/VolumesX" do not. Anything else is system,
    // standardized without the trailing slash.
    const Case cases[] = {
        {h, AppDirectoryPath::userHome(QString())},
        {h + QStringLiteral("/Apps/"), AppDirectoryPath::userHome(QStringLiteral("/Apps"))},
        {h + QStringLiteral("/x/../Apps"), AppDirectoryPath::userHome(QStringLiteral("/Apps"))},
        {h + QStringLiteral("-other/Apps"), AppDirectoryPath::system(h + QStringLiteral("-other/Apps"))},
        {QStringLiteral("/Volumes/Disk/Apps"), AppDirectoryPath::external(QStringLiteral("/Volumes/Disk/Apps"))},
        {QStringLiteral("/media/user/Disk"), AppDirectoryPath::external(QStringLiteral("/media/user/Disk"))},
        {QStringLiteral("/run/media/user/Disk"), AppDirectoryPath::external(QStringLiteral("/run/media/user/Disk"))},
        {QStringLiteral("/mediafiles/Apps"), AppDirectoryPath::system(QStringLiteral("/mediafiles/Apps"))},
        {QStringLiteral("/Volumes"), AppDirectoryPath::external(QStringLiteral("/Volumes"))},
        {QStringLiteral("/VolumesX/Apps"), AppDirectoryPath::system(QStringLiteral("/VolumesX/Apps"))},
        {QStringLiteral("/opt/apps/"), AppDirectoryPath::system(QStringLiteral("/opt/apps"))},
    };
    // The chosen path is streamed so a failing case names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(AppDirectoryPath::forChosenFolder(c.chosen), c.expected) << c.chosen.toStdString();
    }
}

// --- Coded form ----------------------------------------------------------------------------

TEST(AppDirectoryPathCoding, EncodesAsOneCaseKeyWithANestedPayload)
{
    // The kind is the only top-level key and the payload sits under "_0" in a nested object.
    const QByteArray text =
        QJsonDocument(AppDirectoryPath::system(QStringLiteral("/Applications")).encoded()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(text, QByteArrayLiteral(R"({"system":{"_0":"/Applications"}})"));

    // Each kind must decode back to an equal path.
    for (const AppDirectoryPath& path :
         {AppDirectoryPath::system(QStringLiteral("/opt")), AppDirectoryPath::userHome(QStringLiteral("/Applications")),
          AppDirectoryPath::external(QStringLiteral("/Volumes/Disk"))}) {
        EXPECT_EQ(AppDirectoryPath::decode(path.encoded()), path);
    }
}

namespace {
// `what` labels the case; with no `error` the decode must succeed as system "/Applications";
// codingPath is the path expected below the container.
struct DecodeCase {
    const char* what;
    const char* json;
    std::optional<CodingError::Kind> error;
    const char* description; // checked when not null
    QStringList codingPath;
};
// Prints the case label in gtest's messages.
std::ostream& operator<<(std::ostream& os, const DecodeCase& c)
{
    return os << c.what;
}
class AppDirectoryPathDecoding : public ::testing::TestWithParam<DecodeCase> {};
} // namespace

TEST_P(AppDirectoryPathDecoding, FailsAsAKeyedDecoderWould)
{
    const DecodeCase& c = GetParam();
    CodingError error;
    // Stands for where the value sits in an enclosing document; a failure's coding path must start
    // with these two entries.
    const QStringList container = {QStringLiteral("directories"), QStringLiteral("Index 0")};
    const std::optional<AppDirectoryPath> decoded =
        AppDirectoryPath::decode(QJsonDocument::fromJson(c.json).object(), &error, container);
    // Success cases all hold the same system "/Applications" payload.
    if (!c.error) {
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, AppDirectoryPath::system(QStringLiteral("/Applications")));
        return;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(error.kind, *c.error);
    if (c.description) {
        EXPECT_EQ(error.debugDescription, QString::fromUtf8(c.description));
    }
    // The reported path is the container followed by the case's own path.
    EXPECT_EQ(error.codingPath, container + c.codingPath);
}

// Only known case keys are counted: an unknown key beside one known key is ignored, but two known
// keys, none, or only unknown ones (matched by case, so "System" is unknown) fail the count. A
// missing "_0" is keyNotFound at the case key, a number payload is typeMismatch at "_0", null is
// valueNotFound there, and a string instead of the nested object is typeMismatch at the case key.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDirectoryPathDecoding,
    ::testing::Values(
        DecodeCase{"plain", R"({"system":{"_0":"/Applications"}})", std::nullopt, nullptr, {}},
        DecodeCase{"extra key ignored", R"({"system":{"_0":"/Applications"},"note":{"_0":"x"}})", std::nullopt,
                   nullptr, {}},
        DecodeCase{"two cases", R"({"system":{"_0":"/a"},"external":{"_0":"/b"}})",
                   CodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.", {}},
        DecodeCase{"empty", R"({})", CodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.",
                   {}},
        DecodeCase{"only unknown keys", R"({"System":{"_0":"/a"}})", CodingError::Kind::typeMismatch,
                   "Invalid number of keys found, expected one.", {}},
        DecodeCase{"missing payload", R"({"userHome":{}})", CodingError::Kind::keyNotFound, nullptr,
                   {QStringLiteral("userHome")}},
        DecodeCase{"payload not a string", R"({"external":{"_0":5}})", CodingError::Kind::typeMismatch, nullptr,
                   {QStringLiteral("external"), QStringLiteral("_0")}},
        DecodeCase{"null payload", R"({"external":{"_0":null}})", CodingError::Kind::valueNotFound, nullptr,
                   {QStringLiteral("external"), QStringLiteral("_0")}},
        DecodeCase{"nested not a container", R"({"system":"/Applications"})", CodingError::Kind::typeMismatch,
                   nullptr, {QStringLiteral("system")}}));

// With no container given, the coding path stays empty.
TEST(AppDirectoryPathCoding, AValueThatIsNoContainerIsATypeMismatch)
{
    CodingError error;
    EXPECT_FALSE(AppDirectoryPath::decode(QJsonValue(QStringLiteral("/Applications")), &error));
    EXPECT_EQ(error.kind, CodingError::Kind::typeMismatch);
    EXPECT_TRUE(error.codingPath.isEmpty());
}

// --- Rows ----------------------------------------------------------------------------------

TEST(AppDirectory, RowsAreEqualOnlyWhenAllFourFieldsAre)
{
    // Each of id, path, enabled and isCustom is changed alone, after resetting to row, so each one
    // is shown to take part in equality.
    const AppDirectory row{QUuid::createUuid(), AppDirectoryPath::system(QStringLiteral("/opt")), true, true};
    AppDirectory other = row;
    EXPECT_EQ(row, other);
    other.enabled = false;
    EXPECT_NE(row, other);
    other = row;
    other.isCustom = false;
    EXPECT_NE(row, other);
    other = row;
    other.path = AppDirectoryPath::external(QStringLiteral("/opt"));
    EXPECT_NE(row, other);
    other = row;
    other.id = QUuid::createUuid();
    EXPECT_NE(row, other);
}

TEST(AppDirectory, StoredRowsRoundTripAndUnknownTypesArePassedOver)
{
    // Stored type 1 is read as userHome; the record's flag becomes enabled, and a row from a
    // record comes out custom. toSource must give back the identical record.
    const SourceRecord stored{QUuid::createUuid(), QStringLiteral("/Apps"), 1, false};
    const std::optional<AppDirectory> row = AppDirectory::fromSource(stored);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, stored.id);
    EXPECT_EQ(row->path, AppDirectoryPath::userHome(QStringLiteral("/Apps")));
    EXPECT_FALSE(row->enabled);
    EXPECT_TRUE(row->isCustom);
    EXPECT_EQ(row->toSource(), stored);

    // A record of an unknown type is skipped rather than failing.
    EXPECT_FALSE(AppDirectory::fromSource(SourceRecord{QUuid::createUuid(), QStringLiteral("/Apps"), 3, true}));
}

TEST(AppDirectory, DefaultRowsGetAFreshIdentifierEachTime)
{
    // The first default is system "/Applications".
    const AppDirectoryPath applications = AppDirectoryPath::defaultPaths().first();
    // Two rows for the same path must differ only by their fresh ids; defaults are enabled and not
    // custom.
    const AppDirectory first = AppDirectory::makeDefault(applications);
    const AppDirectory second = AppDirectory::makeDefault(applications);
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.id.isNull());
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(first.isCustom);
    EXPECT_EQ(first.path, applications);
}
