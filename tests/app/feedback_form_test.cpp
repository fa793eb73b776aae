/*
 * Tests how the feedback form address is built and how a URL opener waits for the launcher to hide
 * before it opens anything. The prefilled value is checked on its own first, and then as the only
 * query item of a web address. The UrlOpenerTest fixture pairs a real launcher with a browser
 * callback that only records addresses, so each test moves the test clock forward and checks when,
 * and whether, an address was recorded. The last two tests run openFeedbackForm end to end: once
 * over a map of fake system files, and once over this machine's real files.
 */
#include "app/FeedbackForm.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "support/TestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace ambrix;

// The build number goes in parentheses right after the version, so "2.3" and "145" give
// "2.3(145)". A single blank separates the system part, the name and the version.
TEST(FeedbackFormValue, JoinsTheSystemTheNameAndTheVersionsWithoutABlankBeforeTheBuild)
{
    EXPECT_EQ(FeedbackForm::systemVersionValue(QStringLiteral("D"), QStringLiteral("2.3"), QStringLiteral("145")),
              QStringLiteral("D Ambrix 2.3(145)"));
}

TEST(FeedbackFormUrl, ReplacesTheQueryWithTheOnePrefilledItem)
{
    // The value holds characters that have meaning in query syntax: a plus, an ampersand, a
    // percent sign and a hash. Each one must come back unchanged after the round trip.
    const QString value = QStringLiteral("Debian 12 + C&C = 100% #1 Ambrix 2.3(145)");
    // The given address already has a query with two items and a fragment; the host and path must
    // survive while the old query is dropped.
    const auto url = FeedbackForm::url(QStringLiteral("https://forms.veltrano.example/f?old=1&other=2#top"), value);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), QStringLiteral("forms.veltrano.example"));
    EXPECT_EQ(url->path(), QStringLiteral("/f"));

    // What a form server decodes from the address that goes to the browser.
    const QUrl sent(url->toString(QUrl::FullyEncoded), QUrl::StrictMode);
    const QUrlQuery query(sent);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Exactly one item: neither "old" nor "other" may remain beside the prefilled one.
    ASSERT_EQ(items.size(), 1);
    // The item name holds a blank and non-ASCII text, so it too has to be encoded and then decoded
    // intact.
    EXPECT_EQ(items[0].first, QStringLiteral("prefill_System version (系統版本)"));
    EXPECT_EQ(items[0].second, value);
    // A literal plus travels encoded, or a form decoder would read a blank.
    EXPECT_TRUE(sent.query(QUrl::FullyEncoded).contains(QStringLiteral("%2B")));
    // The value's only plus is the literal one, so no raw plus may be left anywhere in the encoded
    // query.
    EXPECT_FALSE(sent.query(QUrl::FullyEncoded).contains(QLatin1Char('+')));
}

TEST(FeedbackFormUrl, OnlyWebAddressesMakeAForm)
{
    // The rejected inputs are a script scheme, a local file, text that is not an address, a scheme
    // with no host, and an empty string. Streaming the address names the failing case.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "not an address", "https://", ""}) {
        EXPECT_EQ(FeedbackForm::url(QString::fromLatin1(address), QStringLiteral("v")), std::nullopt) << address;
    }
    // Plain http is accepted as well as https.
    EXPECT_TRUE(FeedbackForm::url(QStringLiteral("http://forms.veltrano.example/f"), QStringLiteral("v")).has_value());
}

namespace {

// opener() hands the code under test two callbacks. One returns this fixture's launcher; the other
// records each address in opened and reports success instead of starting a browser.
class UrlOpenerTest : public ::testing::Test {
protected:
    UrlOpener opener()
    {
        // Both lambdas capture this, so an opener must not outlive the fixture that made it.
        return {[this]() -> LaunchpadWindowController& { return launcher; },
                [this](const QUrl& url) {
                    opened.append(url);
                    return true;
                }};
    }

    LaunchpadWindowController launcher;
    // Every address the opener was asked to open, in order; it is empty when nothing passed.
    QList<QUrl> opened;
};

} // namespace

TEST_F(UrlOpenerTest, WithTheLauncherHiddenTheAddressOpensAtOnce)
{
    // With the launcher hidden, the address is recorded synchronously, without any advance of the
    // clock.
    openURLHidingLauncher(QStringLiteral("https://www.veltrano.example/help"), opener());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.veltrano.example/help"))});
}

TEST_F(UrlOpenerTest, WithTheLauncherVisibleTheAddressOpensOnlyAfterItHasGone)
{
    launcher.showLauncher();
    // Advancing the test clock by 0.4 lets the show complete before the open request arrives.
    test::advance(0.4);
    openURLHidingLauncher(QStringLiteral("https://www.veltrano.example/help"), opener());
    // The request starts hiding the launcher first, and nothing is recorded while it is still
    // going away.
    EXPECT_TRUE(opened.isEmpty());
    // Another 0.4 on the clock lets the hide finish, and only then is the address recorded,
    // exactly once.
    test::advance(0.4);
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(UrlOpenerTest, AShowThatSupersedesTheHideStillOpensTheAddressOnce)
{
    launcher.showLauncher();
    test::advance(0.4);
    openURLHidingLauncher(QStringLiteral("https://www.veltrano.example/help"), opener());
    test::advance(0.1);
    // A show arriving 0.1 after the request cuts the pending hide short.
    launcher.showLauncher();
    // A full 1.0 on the clock leaves time for any deferred opening to run. The count must still be
    // one: the address is neither lost nor opened a second time.
    test::advance(1.0);
    // The link the user chose is opened; the launcher, shown again, stays.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(launcher.isVisible());
}

TEST_F(UrlOpenerTest, NothingButWebAddressesIsOpened)
{
    // The launcher is hidden here, so any of these addresses would be recorded at once if it were
    // accepted.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host", "", "::"}) {
        openURLHidingLauncher(QString::fromLatin1(address), opener());
    }
    launcher.showLauncher();
    test::advance(0.4);
    // A rejected address while the launcher is visible must not start a hide either; the launcher
    // is still visible after the time a hide takes.
    openURLHidingLauncher(QStringLiteral("file:///etc/passwd"), opener());
    test::advance(0.4);
    EXPECT_TRUE(launcher.isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

namespace {

// The one prefilled value of an opened form address, as the form's server decodes it.
QString prefilledValue(const QUrl& opened)
{
    // The same strict reparse of the fully encoded text as in the url test, so the value is read
    // the way a form server would decode it.
    const auto items = QUrlQuery(QUrl(opened.toString(QUrl::FullyEncoded), QUrl::StrictMode)).queryItems(QUrl::FullyDecoded);
    // A marker string instead of an index makes a wrong item count or name show up in the failure
    // message without reading past the list.
    if (items.size() != 1 || items[0].first != FeedbackForm::systemVersionItemName) {
        return QStringLiteral("<no single prefilled item>");
    }
    return items[0].second;
}

} // namespace

TEST_F(UrlOpenerTest, TheFeedbackFormUsesTheAddressSettingAndTheMachineDescription)
{
    // The machine's files as the description reads them.
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("/sys/devices/virtual/dmi/id/product_name"), "ThinkPad X1 Carbon\n"},
        {QStringLiteral("/proc/cpuinfo"), "processor\t: 0\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"},
        {QStringLiteral("/etc/os-release"), "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"},
        {QStringLiteral("/proc/sys/kernel/osrelease"), "6.1.0-18-amd64\n"},
    };
    // SystemInfo reads every file through this callback. A path missing from the map reads as
    // std::nullopt, the way a file that does not exist would.
    const SystemInfo machine([files](const QString& path) -> std::optional<QByteArray> {
        if (!files.contains(path)) {
            return std::nullopt;
        }
        return files.value(path);
    });
    // The standard domain is shared by everything in the process, so the address setting is
    // removed at the end to restore the default.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();

    openFeedbackForm(opener(), machine);
    defaults.setString(FeedbackForm::addressKey, QStringLiteral("https://custom.veltrano.example/feedback"));
    openFeedbackForm(opener(), machine);
    // An ftp setting is expected to open nothing, which is why three calls leave only two recorded
    // addresses.
    defaults.setString(FeedbackForm::addressKey, QStringLiteral("ftp://custom.veltrano.example/feedback"));
    openFeedbackForm(opener(), machine);
    defaults.remove(FeedbackForm::addressKey);

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].host(), QUrl(FeedbackForm::defaultAddress).host());
    EXPECT_EQ(opened[1].host(), QStringLiteral("custom.veltrano.example"));
    // Product name, then the CPU model (the text after the colon, trimmed), then "Version" and the
    // pretty OS name without its quotes, then the kernel release in parentheses, then the name
    // with version and build from the build macros. The trailing newlines of the files do not
    // appear.
    const QString expected = QStringLiteral("ThinkPad X1 Carbon Intel(R) Xeon(R) CPU @ 2.20GHz Version Debian GNU/Linux 12 "
                                            "(bookworm) (6.1.0-18-amd64) Ambrix " AMBRIX_VERSION "(" AMBRIX_BUILD ")");
    EXPECT_EQ(prefilledValue(opened[0]).toStdString(), expected.toStdString());
    EXPECT_EQ(prefilledValue(opened[1]).toStdString(), expected.toStdString());
}

TEST_F(UrlOpenerTest, TheFeedbackFormDescribesThisMachineFromItsSystemFiles)
{
    // Without a SystemInfo argument the description reads the real files, so only what any machine
    // can confirm is checked.
    openFeedbackForm(opener());
    ASSERT_EQ(opened.size(), 1);
    const QString value = prefilledValue(opened[0]);

    // What this machine's own files say, read here without the description's code.
    const QString osRelease = QString::fromUtf8(test::readFile(QStringLiteral("/etc/os-release")));
    const qsizetype pretty = osRelease.indexOf(QStringLiteral("PRETTY_NAME=\""));
    if (pretty >= 0) {
        // 13 is the length of the PRETTY_NAME=" prefix, so start points at the name's first
        // character, and the name ends at the next quote. A file without that line skips the
        // check.
        const qsizetype start = pretty + 13;
        const QString name = osRelease.mid(start, osRelease.indexOf(u'"', start) - start);
        EXPECT_TRUE(value.contains(QStringLiteral("Version ") + name)) << value.toStdString();
    }
    for (const QByteArray& line : test::readFile(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        if (line.startsWith("model name")) {
            const QString model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            // A model name line with nothing after the colon passes; a file with no model name
            // line at all is not checked.
            EXPECT_TRUE(model.isEmpty() || value.contains(model)) << value.toStdString();
            break;
        }
    }
    // The version suffix is the only part fixed across all machines.
    EXPECT_TRUE(value.endsWith(QStringLiteral(" Ambrix " AMBRIX_VERSION "(" AMBRIX_BUILD ")"))) << value.toStdString();
}
