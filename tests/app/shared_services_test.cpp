/*
 * Tests shared helpers: hex color parsing, the system description built by SystemInfo, the info
 * values of a Bundle, the LaunchpadConfig constants and the easing curve of
 * platform::TimingFunction. SystemInfo takes a file-reading callback, so systemWith answers from
 * an in-memory map from path to bytes, and each case decides exactly which system files exist.
 * Bundle is read both from an in-memory dictionary and from an Info.plist written into a temporary
 * folder.
 */
#include "app/AssetCatalog.h"
#include "app/Bundle.h"
#include "app/HexColor.h"
#include "app/LaunchpadConfig.h"
#include "app/SystemInfo.h"
#include "app/SystemSymbols.h"
#include "platform/defaults/PropertyList.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QMap>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// Holds the expected 8-bit red, green and blue for one input text.
struct HexCase {
    const char* text;
    int red;
    int green;
    int blue;
};

// Returned as a tuple so that a failing check prints all three components in one message.
std::tuple<int, int, int> components(const QColor& color)
{
    return {color.red(), color.green(), color.blue()};
}

} // namespace

TEST(ColorFromHex, ParsesTheWholeTextAsOneHexadecimalInteger)
{
    // The whole text must parse as one signed 64-bit hex integer, and any failure gives black.
    // Only the low 24 bits are used: 12FF5F57 keeps FF5F57, -1 has every bit set and gives white,
    // and "+ff" is 255, which lands in blue.
    const HexCase cases[] = {
        {"FF5F57", 255, 95, 87},
        {"febc2e", 254, 188, 46},
        {"#FF5F57", 0, 0, 0},  // no prefix accepted
        {"0xff", 0, 0, 0},     // no prefix accepted
        {"", 0, 0, 0},
        {"+", 0, 0, 0},
        {"+ff", 0, 0, 255},
        {"-1", 255, 255, 255},  // two's complement bits
        {"FF5F57 ", 0, 0, 0},   // trailing blank: not one integer
        {" FF5F57", 0, 0, 0},
        {"12FF5F57", 255, 95, 87},  // higher bits ignored
        {"FFFFFFFFFFFFFFFFF", 0, 0, 0},  // does not fit 64 bits
        {"GG0000", 0, 0, 0},
    };
    for (const HexCase& c : cases) {
        const QColor color = colorFromHex(QString::fromLatin1(c.text), 1.0);
        EXPECT_EQ(components(color), std::make_tuple(c.red, c.green, c.blue)) << c.text;
        // Every result, failures included, is an Rgb color.
        EXPECT_EQ(color.spec(), QColor::Rgb) << c.text;
    }
}

TEST(ColorFromHex, KeepsTheOpacityAndExactComponents)
{
    // Components are exact 8-bit values over 255. The opacity argument becomes the alpha even when
    // the text does not parse, as the "zz" case shows.
    const QColor color = colorFromHex(QStringLiteral("FF5F57"), 0.5);
    EXPECT_FLOAT_EQ(color.redF(), 1.0f);
    EXPECT_FLOAT_EQ(color.greenF(), 95.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.blueF(), 87.0f / 255.0f);
    EXPECT_NEAR(color.alphaF(), 0.5, 0.002);
    EXPECT_NEAR(colorFromHex(QStringLiteral("zz"), 0.25).alphaF(), 0.25, 0.002);
}

namespace {

using Files = QMap<QString, QByteArray>;

// Builds a SystemInfo whose reader answers from files. A path that is not in the map reads as
// nullopt, like a missing file.
SystemInfo systemWith(const Files& files)
{
    // The lambda copies files, so the SystemInfo does not depend on the caller's map staying
    // alive.
    return SystemInfo([files](const QString& path) -> std::optional<QByteArray> {
        if (!files.contains(path)) {
            return std::nullopt;
        }
        return files.value(path);
    });
}

const QByteArray kOsRelease = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n";
// Two processors share one model name, and the expected text has it only once.
const QByteArray kCpuInfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
                            "processor\t: 1\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n";

} // namespace

TEST(SystemInfoString, JoinsTheMachineValuesPresentAndTheSystemVersion)
{
    struct Case {
        const char* label;
        Files files;
        QString expected;
    };
    // The version text is the pretty name from os-release followed by the kernel release in
    // parentheses.
    const QString version = QStringLiteral("Version Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)");
    const Files base = {{QStringLiteral("/etc/os-release"), kOsRelease},
                        {QStringLiteral("/proc/sys/kernel/osrelease"), "6.1.0-18-amd64\n"}};
    Files both = base;
    // The surrounding blanks and the trailing newline are trimmed from the model.
    both.insert(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"), "  ThinkPad X1 Carbon\n");
    both.insert(QStringLiteral("/proc/cpuinfo"), kCpuInfo);
    Files modelOnly = base;
    // The explicit length 19 keeps the zero byte and the bytes after it. The expected text shows
    // that reading stops at the zero byte.
    modelOnly.insert(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"), QByteArray("Standard PC\0garbage", 19));
    Files cpuOnly = base;
    // A model made only of whitespace counts as absent.
    cpuOnly.insert(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"), " \n\t");
    cpuOnly.insert(QStringLiteral("/proc/cpuinfo"), kCpuInfo);
    Files noModelLine = base;
    // A model name line with only blanks after the colon gives no processor name.
    noModelLine.insert(QStringLiteral("/proc/cpuinfo"), "processor\t: 0\nmodel name\t:   \nFeatures: fp asimd\n");
    // With only /usr/lib/os-release present, the single quotes are removed, and without a kernel
    // release no parentheses follow.
    Files fallbackRelease = {{QStringLiteral("/usr/lib/os-release"), "PRETTY_NAME='Arch Linux'\n"}};
    Files nothing;

    // The parts are joined in order, model, processor, version, with single spaces, and absent
    // parts are dropped along with their spaces; with no readable file the whole text is "Version
    // Linux".
    const Case cases[] = {
        {"both", both, QStringLiteral("ThinkPad X1 Carbon Intel(R) Xeon(R) CPU @ 2.20GHz ") + version},
        {"model only, cut at the zero byte", modelOnly, QStringLiteral("Standard PC ") + version},
        {"blank model dropped", cpuOnly, QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz ") + version},
        {"neither: only the version", noModelLine, version},
        {"os-release fallback, no kernel", fallbackRelease, QStringLiteral("Version Arch Linux")},
        {"nothing readable", nothing, QStringLiteral("Version Linux")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemWith(c.files).systemInfoString(), c.expected) << c.label;
    }
}

TEST(SystemInfoString, RepairsInvalidUtf8AndReadsTheRealMachine)
{
    // The invalid byte becomes U+FFFD and the trailing newline is dropped.
    const std::optional<QString> repaired = SystemInfo::systemValueString(QByteArray("Box\xff 9\n"));
    ASSERT_TRUE(repaired);
    EXPECT_EQ(*repaired, QStringLiteral("Box\uFFFD 9"));
    // A value that starts with a zero byte is cut to nothing and gives no string.
    EXPECT_FALSE(SystemInfo::systemValueString(QByteArray("\0 model", 7)));
    // This call reads the real machine, so only the fixed prefix is checked.
    EXPECT_TRUE(systemInfoString().contains(QStringLiteral("Version ")));
}

TEST(BundleInfo, ReadsStringsAndFallsBackToNotAvailable)
{
    // A default Bundle has no info dictionary, so every version getter falls back to N/A.
    const Bundle none;
    EXPECT_EQ(none.shortVersion(), QStringLiteral("N/A"));
    EXPECT_EQ(none.buildVersion(), QStringLiteral("N/A"));
    EXPECT_FALSE(none.infoString(QStringLiteral("CFBundleName")));

    const Bundle typed(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), 2.3},
                                   {QStringLiteral("CFBundleVersion"), QStringLiteral("145")},
                                   {QStringLiteral("CFBundleName"), QStringLiteral("Notes")}});
    // Only string values are read. A double under the key gives N/A from shortVersion and nullopt
    // from infoString.
    EXPECT_EQ(typed.shortVersion(), QStringLiteral("N/A")) << "a number is not a string";
    EXPECT_EQ(typed.buildVersion(), QStringLiteral("145"));
    EXPECT_EQ(typed.infoString(QStringLiteral("CFBundleName")), QStringLiteral("Notes"));
    EXPECT_FALSE(typed.infoString(QStringLiteral("CFBundleShortVersionString")));
    EXPECT_FALSE(typed.infoString(QStringLiteral("Missing")));

    EXPECT_EQ(Bundle::main().bundleIdentifier(), QStringLiteral("app.veltrano.Ambrix"));
    EXPECT_EQ(Bundle::main().shortVersion(), QStringLiteral(AMBRIX_VERSION));
    EXPECT_EQ(Bundle::main().buildVersion(), QStringLiteral(AMBRIX_BUILD));
}

TEST(BundleInfo, ReadsAnInfoPlistOfABundleFolder)
{
    const QString root = test::makeTempDir(QStringLiteral("bundles"));
    const QString good = root + QStringLiteral("/Good.app");
    QVariantMap info{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
                     {QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.good")}};
    // The plist is written in XML form under Contents, where Bundle::atPath looks for it.
    ASSERT_TRUE(test::writeFile(good + QStringLiteral("/Contents/Info.plist"), platform::PropertyList::toXml(info)));
    const Bundle bundle = Bundle::atPath(good);
    EXPECT_EQ(bundle.shortVersion(), QStringLiteral("1.4"));
    // The plist has no CFBundleVersion key, so the build version falls back to N/A.
    EXPECT_EQ(bundle.buildVersion(), QStringLiteral("N/A"));
    EXPECT_EQ(bundle.bundleIdentifier(), QStringLiteral("org.example.good"));

    const QString broken = root + QStringLiteral("/Broken.app");
    // A truncated plist, a plist whose root is an array and a folder that does not exist all give
    // no info dictionary.
    ASSERT_TRUE(test::writeFile(broken + QStringLiteral("/Contents/Info.plist"), "<plist><dict><key>"));
    EXPECT_FALSE(Bundle::atPath(broken).infoDictionary());
    EXPECT_EQ(Bundle::atPath(broken).shortVersion(), QStringLiteral("N/A"));
    const QString array = root + QStringLiteral("/Array.app");
    ASSERT_TRUE(test::writeFile(array + QStringLiteral("/Contents/Info.plist"), platform::PropertyList::toXml(QVariantList{1, 2})));
    EXPECT_FALSE(Bundle::atPath(array).infoDictionary());
    EXPECT_FALSE(Bundle::atPath(root + QStringLiteral("/Missing.app")).infoDictionary());
}

TEST(LaunchpadConfigValues, AreTheSharedConstants)
{
    // The value before the first show (every show of the launcher, also in other tests of this
    // run, rewrites the shared one).
    EXPECT_EQ(FrameRateRange{}, (FrameRateRange{60, 120, 120}));
    // frameRateRange() returns a shared, writable reference. The test changes it and then resets
    // it to the default so that later checks see the starting value.
    LaunchpadConfig::frameRateRange().maximum = 144;
    LaunchpadConfig::frameRateRange().preferred = 144;
    EXPECT_EQ(LaunchpadConfig::frameRateRange().preferred, 144) << "the one variable value";
    LaunchpadConfig::frameRateRange() = FrameRateRange{};

    EXPECT_EQ(LaunchpadConfig::timingFunction(), platform::TimingFunction::easeInEaseOut());
    EXPECT_EQ(LaunchpadConfig::titleFont().pixelSize(), 22);
    EXPECT_EQ(LaunchpadConfig::largeTitleFont().pixelSize(), 26);
    EXPECT_EQ(LaunchpadConfig::labelFont().pixelSize(), 13);
    EXPECT_EQ(LaunchpadConfig::labelFont().weight(), QFont::DemiBold);
    EXPECT_EQ(LaunchpadConfig::titleFont().weight(), QFont::Normal);
    EXPECT_EQ(LaunchpadConfig::titleFont().family(), QGuiApplication::font().family());
    // Two calls return the same address, so the font is built once and handed out by reference.
    EXPECT_EQ(&LaunchpadConfig::titleFont(), &LaunchpadConfig::titleFont()) << "made once";

    const LabelShadow& shadow = LaunchpadConfig::labelShadow();
    EXPECT_NEAR(shadow.color.alphaF(), 0.26, 0.002);
    // With alpha masked off nothing is left, so the shadow is black.
    EXPECT_EQ(shadow.color.rgb() & 0xFFFFFF, 0u);
    EXPECT_EQ(shadow.blurRadius, 2.0);
    EXPECT_EQ(shadow.offset, QPointF(0, -1));
    // qtOffset negates the y of offset.
    EXPECT_EQ(shadow.qtOffset(), QPointF(0, 1)) << "below the text on screen";
}

TEST(TimingFunction, EaseInEaseOutIsSymmetricAndMonotonic)
{
    const platform::TimingFunction& f = LaunchpadConfig::timingFunction();
    // Control points (0.42, 0) and (0.58, 1) define a cubic Bezier, and inputs outside 0 to 1
    // clamp to the end values 0 and 1.
    EXPECT_EQ(f.controlPoint1(), QPointF(0.42, 0.0));
    EXPECT_EQ(f.controlPoint2(), QPointF(0.58, 1.0));
    EXPECT_DOUBLE_EQ(f.value(0.0), 0.0);
    EXPECT_DOUBLE_EQ(f.value(1.0), 1.0);
    EXPECT_DOUBLE_EQ(f.value(-3.0), 0.0);
    EXPECT_DOUBLE_EQ(f.value(7.0), 1.0);
    EXPECT_NEAR(f.value(0.5), 0.5, 1e-6);
    // Known values of this curve.
    EXPECT_NEAR(f.value(0.25), 0.1291, 5e-4);
    EXPECT_NEAR(f.value(0.75), 0.8709, 5e-4);
    // Over t = 0.01 to 1.00, each value must not fall below the previous one, and f(t) + f(1 - t)
    // must be 1, which is point symmetry about (0.5, 0.5).
    double previous = 0.0;
    for (int i = 1; i <= 100; ++i) {
        const double t = i / 100.0;
        const double value = f.value(t);
        EXPECT_GE(value, previous) << t;
        EXPECT_NEAR(value + f.value(1.0 - t), 1.0, 1e-5) << t;
        previous = value;
    }
    // The linear curve returns its input unchanged.
    EXPECT_NEAR(platform::TimingFunction::linear().value(0.3), 0.3, 1e-6);
}
