/*
 * Plans and writes deterministic sample application bundles for tests. planSampleApps turns
 * options and a seed into a list of SampleApp records: regular bundles first, then bundles without
 * an Info.plist, then nested helpers, symlinks and older duplicates copied from the regular ones.
 * Every random choice comes from a splitmix64 stream picked by purpose and index. writeSampleApps
 * checks each record's names, renders the needed icons through the shared cache, and then creates
 * folders, Info.plist, a shell executable, an icon or a relative symlink. On the first failure it
 * stops and reports it in the set's error. writeSampleRelatedFiles separately fills a home folder
 * with the leftover files of one bundle.
 */
#include "support/SampleApps.h"

#include "platform/defaults/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <array>

#include <unistd.h>

namespace ambrix::test {

namespace {

// A small generator of our own (splitmix64), so that a seed gives the same bundles with any
// standard library.
class SampleRandom {
public:
    // The seed is used as the state unchanged; a zero seed still gives varied output, because
    // next() adds the increment before mixing.
    explicit SampleRandom(quint64 seed)
        : state_(seed)
    {
    }

    quint64 next()
    {
        // The state advances by the fixed splitmix64 increment on every call, so each call costs
        // exactly one step whatever the caller does with the result.
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives a value in [0, n). For n <= 0 it returns 0 without advancing the state, so an empty
    // range does not shift later draws.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<quint64>(n)); }
    // True with probability p/100: for p = 15 it is true when the draw is 0..14. It always
    // consumes one draw.
    bool percent(int p) { return below(100) < p; }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items)
    {
        // One draw picks an index below N, so repeated entries in a table weigh the choice.
        return items[static_cast<size_t>(below(static_cast<int>(N)))];
    }

private:
    quint64 state_;
};

// An independent stream for one purpose and index, so that adding bundles or variants leaves
// the earlier ones as they were.
SampleRandom streamFor(quint64 seed, quint64 purpose, quint64 index)
{
    // The purpose and the index are multiplied by odd constants and XORed into the seed. One extra
    // next() then spreads neighbouring indices (0 and 1) into unrelated starting states.
    SampleRandom mixer(seed ^ (purpose * 0xD1B54A32D192ED03ULL) ^ (index * 0x8CB92BA72F3D8DD7ULL));
    return SampleRandom(mixer.next());
}

// Distinct purpose numbers keep names, per-bundle attributes and makers in separate streams, so
// drawing more of one never moves the others.
constexpr quint64 kNamesStream = 1;
constexpr quint64 kAttributesStream = 2;
constexpr quint64 kMakersStream = 3;

constexpr std::array<const char*, 32> kOnsets = {"b", "br", "c", "cl", "d",  "dr", "f",  "fl", "g",  "gl", "h",
                                                 "j", "k",  "l", "m",  "n",  "p",  "pl", "qu", "r",  "s",  "sk",
                                                 "sl", "st", "t", "tr", "v", "w",  "z",  "th", "sh", "ch"};
// "a" appears three times and "e", "i", "o" twice each, so plain vowels win most picks. In kCodas,
// three of the 14 entries are empty, so some words end on a vowel.
constexpr std::array<const char*, 14> kVowels = {"a", "e", "i", "o", "u", "a", "e", "o", "i", "a", "ea", "io", "y", "ai"};
constexpr std::array<const char*, 14> kCodas = {"", "", "", "n", "r", "l", "x", "s", "m", "nd", "rk", "lt", "th", "v"};
constexpr std::array<const char*, 14> kEndings = {"ly",  "io", "ix",  "ify", "era", "ora", "um",
                                                  "ster", "o", "ar", "en",  "ia",  "oo",  "ent"};
constexpr std::array<const char*, 48> kNouns = {
    "Notes",    "Studio",   "Ledger",  "Sketch",  "Mail",    "Timer",   "Reader",   "Player",  "Maps",     "Journal",
    "Tasks",    "Scanner",  "Draw",    "Clock",   "Budget",  "Recipes", "Weather",  "Chess",   "Radio",    "Photos",
    "Paint",    "Console",  "Backup",  "Cleaner", "Translate", "Diagram", "Calendar", "Contacts", "Music",  "Video",
    "Books",    "Code",     "Monitor", "Archive", "Forms",   "Slides",  "Sheets",   "Garden",  "Fonts",    "Colors",
    "Focus",    "Sync",     "Vault",   "Habits",  "Writer",  "Viewer",  "Terminal", "Tracker"};
constexpr std::array<const char*, 10> kSuffixes = {"Pro", "Lite", "2", "3", "3D", "Plus", "Mini", "X", "2.5", "Go"};
// Made-up names in other scripts, for sorting and transliteration.
constexpr std::array<const char*, 10> kOtherScripts = {"星河日历",   "竹影笔记",   "云朵相册", "ことばの森",
                                                       "ひかり時計", "별빛 메모",  "Лумира",   "Вельдо Заметки",
                                                       "Ψηφίδα",     "Κυματάκι Radio"};
constexpr std::array<const char*, 6> kTopLevels = {"com", "org", "net", "io", "app", "dev"};
constexpr std::array<const char*, 12> kCategories = {
    "public.app-category.productivity", "public.app-category.developer-tools", "public.app-category.games",
    "public.app-category.graphics-design", "public.app-category.utilities", "public.app-category.music",
    "public.app-category.photography", "public.app-category.education", "public.app-category.finance",
    "public.app-category.lifestyle", "public.app-category.video", "public.app-category.reference"};

// The first syllable drops its onset 15% of the time, so some words start with a vowel. When there
// are two or more syllables, the last one takes an ending instead of a vowel and coda 40% of the
// time. Example with two syllables: "br"+"a", then "d"+"ora", gives "Bradora".
QString coined(SampleRandom& rng, int syllables)
{
    QString word;
    for (int i = 0; i < syllables; ++i) {
        if (i > 0 || !rng.percent(15)) {
            word += QLatin1String(rng.pick(kOnsets));
        }
        if (i == syllables - 1 && i > 0 && rng.percent(40)) {
            word += QLatin1String(rng.pick(kEndings));
            break;
        }
        word += QLatin1String(rng.pick(kVowels));
        if (i == syllables - 1) {
            word += QLatin1String(rng.pick(kCodas));
        }
    }
    word[0] = word[0].toUpper();
    return word;
}

// Makes up to four tries at a random position from 1 on, which keeps the capital intact, and
// replaces the first a, e, o or u it hits with its marked letter. If no try lands on one of them,
// the word is returned unchanged.
QString accented(SampleRandom& rng, QString word)
{
    static const QString plain = QStringLiteral("aeou");
    static const QString marked = QStringLiteral("åéøü");
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int at = 1 + rng.below(static_cast<int>(word.size()) - 1);
        const auto found = plain.indexOf(word[at]);
        if (found >= 0) {
            word[at] = marked[found];
            break;
        }
    }
    return word;
}

QString generatedName(SampleRandom& rng)
{
    // One draw from 0..99 chooses the form. 30% are a bare coined word, 40% a word plus a noun, 8%
    // word, noun and suffix, 5% word and suffix, 3% two words, 4% all lower case, 6% accented and
    // 4% a name in another script.
    const int form = rng.below(100);
    if (form < 30) {
        return coined(rng, rng.percent(75) ? 2 : 3);
    }
    if (form < 70) {
        return coined(rng, 2) + QLatin1Char(' ') + QLatin1String(rng.pick(kNouns));
    }
    if (form < 78) {
        return coined(rng, 2) + QLatin1Char(' ') + QLatin1String(rng.pick(kNouns)) + QLatin1Char(' ')
            + QLatin1String(rng.pick(kSuffixes));
    }
    if (form < 83) {
        return coined(rng, 2) + QLatin1Char(' ') + QLatin1String(rng.pick(kSuffixes));
    }
    if (form < 86) {
        return coined(rng, 2) + QLatin1Char(' ') + coined(rng, 2);
    }
    if (form < 90) {
        return coined(rng, 2).toLower();
    }
    if (form < 96) {
        QString word = accented(rng, coined(rng, 2 + rng.below(2)));
        return rng.percent(50) ? word + QLatin1Char(' ') + QLatin1String(rng.pick(kNouns)) : word;
    }
    return QString::fromUtf8(rng.pick(kOtherScripts));
}

// Generates names in one stream and skips those already taken (compared case-insensitively,
// as a case-insensitive volume would).
class NameSource {
public:
    // All names come from stream index 0 of the names purpose, so the n-th name depends only on
    // the seed and on the names taken before it.
    explicit NameSource(quint64 seed)
        : rng_(streamFor(seed, kNamesStream, 0))
    {
    }

    // Stores the case-folded form, so "Notes" and "notes" count as the same name.
    void reserve(const QString& name) { taken_.insert(name.toCaseFolded()); }

    QString next()
    {
        // Tries 50 generated names. After that it appends " 2", " 3" and so on to one
        // three-syllable word until the name is free. That loop ends because each number gives a
        // new name and only finitely many names are taken.
        for (int attempt = 0; attempt < 50; ++attempt) {
            const QString name = generatedName(rng_);
            if (!taken_.contains(name.toCaseFolded())) {
                reserve(name);
                return name;
            }
        }
        const QString base = coined(rng_, 3);
        for (int n = 2;; ++n) {
            const QString name = base + QLatin1Char(' ') + QString::number(n);
            if (!taken_.contains(name.toCaseFolded())) {
                reserve(name);
                return name;
            }
        }
    }

private:
    SampleRandom rng_;
    QSet<QString> taken_;
};

// Lower-case ASCII letters and digits of `text` (accents dropped), for identifiers.
QString slug(const QString& text)
{
    QString out;
    // Form D splits "é" into "e" plus a combining mark, and the mark is dropped as non-ASCII.
    // "Café Notes" becomes "cafenotes"; a name wholly in another script gives an empty string.
    for (const QChar ch : text.normalized(QString::NormalizationForm_D)) {
        if (ch.unicode() < 128 && ch.isLetterOrNumber()) {
            out += ch.toLower();
        }
    }
    return out;
}

QString iconLetters(const QString& name, SampleRandom& rng)
{
    // The random draws are made only when their letter test passes (&& short-circuits), so the
    // number of draws taken from `rng` depends on the name.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return {};
    }
    // Most names get one capital. 30% of those with a second word that starts with a letter get
    // both initials. Otherwise 10% get the first two letters of the first word, as in "Br".
    const QString first = words[0].left(1).toUpper();
    if (words.size() > 1 && words[1][0].isLetter() && rng.percent(30)) {
        return first + words[1].left(1).toUpper();
    }
    if (words[0].size() > 1 && words[0][1].isLetter() && rng.percent(10)) {
        return first + words[0].mid(1, 1).toLower();
    }
    return first;
}

// The motif follows from the colour and the letters, which keeps the number of distinct icons
// (each one drawn and encoded) low in large sets.
SampleIconStyle iconStyle(const QString& name, SampleRandom& rng)
{
    SampleIconStyle style;
    style.palette = rng.below(SampleAppIcon::paletteCount());
    style.letters = iconLetters(name, rng);
    const int letter = style.letters.isEmpty() ? 0 : style.letters[0].unicode();
    // Example: palette 3 with letters "B" (code 66) gives motif (6 + 66) modulo motifCount(). The
    // same colour and the same first letter therefore always give the same motif.
    style.motif = (style.palette * 2 + letter) % SampleAppIcon::motifCount();
    return style;
}

QString generatedVersion(SampleRandom& rng)
{
    // The major number is 1..14 and the minor 0..12; half the versions get a patch number 0..9, so
    // "3.7" or "3.7.2".
    QString version = QString::number(1 + rng.below(14)) + QLatin1Char('.') + QString::number(rng.below(13));
    if (rng.percent(50)) {
        version += QLatin1Char('.') + QString::number(rng.below(10));
    }
    return version;
}

QString generatedBuild(SampleRandom& rng, const QString& shortVersion)
{
    // Half the builds are a plain number 10..9999, 30% repeat the short version, and 20% append
    // ".0" to ".399" to it.
    const int form = rng.below(10);
    if (form < 5) {
        return QString::number(10 + rng.below(9990));
    }
    if (form < 8) {
        return shortVersion;
    }
    return shortVersion + QLatin1Char('.') + QString::number(rng.below(400));
}

// A version that compares lower than `version`: the first non-zero number goes down by one.
QString olderVersion(const QString& version)
{
    // Only the first non-zero numeric part goes down, and the later parts stay as they were:
    // "2.0.3" becomes "1.0.3" and "0.4" becomes "0.3". A non-numeric part stops the scan.
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok) {
            break;
        }
        if (value > 0) {
            part = QString::number(value - 1);
            return parts.join(QLatin1Char('.'));
        }
    }
    return version == QLatin1String("0.0.1") ? QStringLiteral("0.0.0") : QStringLiteral("0.0.1");
}

QString olderBuild(const QString& build, const QString& olderShort)
{
    // A numeric build above 1 is halved, so "4821" becomes "2410". Otherwise the older short
    // version is used, or lowered once more when it equals the build.
    bool ok = false;
    const qint64 number = build.toLongLong(&ok);
    if (ok && number > 1) {
        return QString::number(number / 2);
    }
    return olderShort == build ? olderVersion(build) : olderShort;
}

QString joinPath(const QString& folder, const QString& leaf)
{
    // An empty folder means the top of the sample folder.
    return folder.isEmpty() ? leaf : folder + QLatin1Char('/') + leaf;
}

// One file-system name: not empty, no separator, not "." or "..".
bool isPlainName(const QString& name)
{
    // NUL is rejected as well, because the encoded path is passed to C calls that end strings at
    // NUL.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A relative path whose every component is a plain name ("" is the folder itself).
bool staysInside(const QString& relative)
{
    // A leading slash makes the path absolute. Splitting "a//b" or "a/" yields an empty part,
    // which fails isPlainName, as do "." and "..".
    if (relative.isEmpty()) {
        return true;
    }
    if (relative.startsWith(QLatin1Char('/'))) {
        return false;
    }
    const QStringList parts = relative.split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(), isPlainName);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncates any earlier content. The result is true only if the file opened and every byte was
    // written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Read, write and execute for the owner; read and execute for group and others (0755).
constexpr QFileDevice::Permissions kExecutableMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

} // namespace

QString SampleApp::relativePath() const
{
    // The path is relative to the sample folder, for example "Older Versions/Notes.app".
    return joinPath(subfolder, name + QStringLiteral(".app"));
}

QString SampleApp::infoPlistPath() const
{
    return path + QStringLiteral("/Contents/Info.plist");
}

QString SampleApp::executablePath() const
{
    // An empty executable name gives an empty path, so callers check it first.
    return executable.isEmpty() ? QString() : path + QStringLiteral("/Contents/MacOS/") + executable;
}

QString SampleApp::iconPath() const
{
    if (iconFile.isEmpty()) {
        return {};
    }
    // "AppIcon" becomes Resources/AppIcon.icns, and "Notes.icns" is kept as it is.
    const QString file = iconFile.endsWith(QLatin1String(".icns")) ? iconFile : iconFile + QStringLiteral(".icns");
    return path + QStringLiteral("/Contents/Resources/") + file;
}

QList<SampleApp> SampleAppSet::ofKind(SampleApp::Kind kind) const
{
    QList<SampleApp> result;
    for (const SampleApp& app : apps) {
        if (app.kind == kind) {
            result.append(app);
        }
    }
    return result;
}

QStringList sampleAppNames(int count, quint64 seed)
{
    // NameSource is seeded the same way, so these names match the regular bundles that
    // planSampleApps makes for the same seed when no names are given.
    NameSource source(seed);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(source.next());
    }
    return names;
}

QList<SampleApp> planSampleApps(const SampleAppOptions& options)
{
    // The count is at least the number of given names, so every given name gets a bundle.
    const int count = std::max<int>(options.count, static_cast<int>(options.names.size()));
    NameSource names(options.seed);
    // Given names are reserved first, so generated names never repeat them, compared without
    // regard to case.
    for (const QString& name : options.names) {
        names.reserve(name);
    }

    // A few makers each publish several of the applications.
    QStringList makers;
    // One maker per five bundles, but at least one: 23 bundles give 4 makers. Each maker has its
    // own stream index, so raising the count keeps the earlier makers.
    const int makerCount = std::max(1, count / 5);
    for (int i = 0; i < makerCount; ++i) {
        SampleRandom rng = streamFor(options.seed, kMakersStream, static_cast<quint64>(i));
        makers.append(QLatin1String(rng.pick(kTopLevels)) + QLatin1Char('.') + slug(coined(rng, 2)));
    }

    QList<SampleApp> apps;
    // Starts with the given identifiers, so generated ones avoid them. A clash appends the bundle
    // index, as in "com.brado.notes" becoming "com.brado.notes7".
    QSet<QString> identifiers(options.identifiers.begin(), options.identifiers.end());
    for (int i = 0; i < count; ++i) {
        // Each bundle has its own attribute stream, but the draws inside it depend on the order
        // below and on which values were given. Reordering the draws changes every later attribute
        // of that bundle.
        SampleRandom rng = streamFor(options.seed, kAttributesStream, static_cast<quint64>(i));
        SampleApp app;
        app.name = i < options.names.size() ? options.names[i] : names.next();
        if (i < options.identifiers.size()) {
            app.identifier = options.identifiers[i];
        } else {
            QString leaf = slug(app.name);
            // An identifier part must start with a letter, so a slug that is empty or starts with
            // a digit gets "app" in front ("3D Draw" gives "app3ddraw").
            if (leaf.isEmpty() || !leaf[0].isLetter()) {
                leaf = QStringLiteral("app") + leaf;
            }
            app.identifier = makers[rng.below(makerCount)] + QLatin1Char('.') + leaf;
            if (identifiers.contains(app.identifier)) {
                app.identifier += QString::number(i);
            }
            identifiers.insert(app.identifier);
        }
        app.shortVersion = i < options.versions.size() ? options.versions[i] : generatedVersion(rng);
        app.buildVersion = generatedBuild(rng, app.shortVersion);
        app.executable = app.name;
        if (options.withIcons) {
            // Half of the icons are named "AppIcon", for which iconPath() adds ".icns"; the rest
            // are named after the executable with the extension included.
            app.iconFile = rng.percent(50) ? QStringLiteral("AppIcon") : app.executable + QStringLiteral(".icns");
        }
        // Eighty percent of the bundles get a category key.
        if (!rng.percent(20)) {
            app.category = QLatin1String(rng.pick(kCategories));
        }
        app.icon = iconStyle(app.name, rng);
        apps.append(app);
    }

    for (int i = 0; i < options.missingInfoPlist; ++i) {
        // Stream indices continue after `count`, so adding these bundles leaves the regular ones
        // unchanged. They get no identifier, versions or category.
        SampleRandom rng = streamFor(options.seed, kAttributesStream, static_cast<quint64>(count + i));
        SampleApp app;
        app.kind = SampleApp::Kind::missingInfoPlist;
        app.name = names.next();
        app.executable = app.name;
        if (options.withIcons) {
            app.iconFile = QStringLiteral("AppIcon");
        }
        app.icon = iconStyle(app.name, rng);
        apps.append(app);
    }
    // The variants below take apps[i % count]; with no regular bundle that would divide by zero.
    if (count == 0) {
        return apps;
    }

    // The n-th round over the regular bundles numbers the variant's name or folder.
    auto roundSuffix = [count](int i) {
        // The first pass over the regular bundles adds nothing. With count 5, index 7 is round 1
        // and gets " 2".
        const int round = i / count;
        return round == 0 ? QString() : QLatin1Char(' ') + QString::number(round + 1);
    };
    for (int i = 0; i < options.nested; ++i) {
        const SampleApp& outer = apps[i % count];
        SampleApp app = outer;
        app.kind = SampleApp::Kind::nested;
        app.name = outer.name + QStringLiteral(" Helper") + roundSuffix(i);
        // slug(" 2") is "2", so the second round gives "….helper2" and identifiers stay distinct.
        app.identifier = outer.identifier + QStringLiteral(".helper") + slug(roundSuffix(i));
        app.executable = app.name;
        app.category.clear();
        app.container = outer.relativePath();
        // The helper lives inside its outer bundle's Contents/Library/LoginItems, and `container`
        // records that outer bundle.
        app.subfolder = outer.relativePath() + QStringLiteral("/Contents/Library/LoginItems");
        apps.append(app);
    }
    for (int i = 0; i < options.symlinks; ++i) {
        const SampleApp& target = apps[i % count];
        SampleApp app = target;
        app.kind = SampleApp::Kind::symlink;
        app.name = target.name + QStringLiteral(" Link") + roundSuffix(i);
        // The link copies the target's subfolder, so it sits beside the target and points at the
        // target's relative path.
        app.linkTarget = target.relativePath();
        apps.append(app);
    }
    for (int i = 0; i < options.duplicates; ++i) {
        const SampleApp& source = apps[i % count];
        SampleApp app = source;
        app.kind = SampleApp::Kind::duplicate;
        // A duplicate keeps the same name and identifier but sits in an "Older Versions" folder
        // next to its source and has a lower version and build.
        app.subfolder = joinPath(source.subfolder, QStringLiteral("Older Versions") + roundSuffix(i));
        app.shortVersion = olderVersion(source.shortVersion);
        app.buildVersion = olderBuild(source.buildVersion, app.shortVersion);
        apps.append(app);
    }
    return apps;
}

QByteArray sampleInfoPlist(const SampleApp& app)
{
    QVariantMap info;
    // The first four keys are always written. The optional ones are written only when non-empty,
    // so a blank field leaves its key out of the plist.
    info.insert(QStringLiteral("CFBundleInfoDictionaryVersion"), QStringLiteral("6.0"));
    info.insert(QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en"));
    info.insert(QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL"));
    info.insert(QStringLiteral("CFBundleName"), app.name);
    const std::pair<const char*, const QString*> optional[] = {
        {"CFBundleIdentifier", &app.identifier},       {"CFBundleShortVersionString", &app.shortVersion},
        {"CFBundleVersion", &app.buildVersion},        {"CFBundleExecutable", &app.executable},
        {"CFBundleIconFile", &app.iconFile},           {"LSApplicationCategoryType", &app.category},
    };
    for (const auto& [key, value] : optional) {
        if (!value->isEmpty()) {
            info.insert(QLatin1String(key), *value);
        }
    }
    return platform::PropertyList::toXml(info);
}

SampleAppSet writeSampleApps(const QString& folder, const QList<SampleApp>& apps, const QList<int>& iconSizes)
{
    SampleAppSet set;
    // An absolute, cleaned folder path is needed to compute relative link targets below.
    set.folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(set.folder)) {
        set.error = QStringLiteral("cannot create ") + set.folder;
        return set;
    }
    QList<SampleIconStyle> styles;
    QSet<QString> distinct;
    // Collects the icons of every bundle that writes an icon file, so prepare() can render the
    // missing ones together. distinctIcons counts the distinct cache keys.
    for (const SampleApp& app : apps) {
        if (app.kind != SampleApp::Kind::symlink && !app.iconFile.isEmpty()) {
            styles.append(app.icon);
            distinct.insert(SampleIconCache::key(app.icon, iconSizes));
        }
    }
    SampleIconCache::shared().prepare(styles, iconSizes);
    set.distinctIcons = static_cast<int>(distinct.size());

    for (SampleApp app : apps) {
        // Checked before anything of the bundle is written. A failure ends the whole run, and the
        // bundles already written stay on disk and in set.apps.
        const bool plain = isPlainName(app.name) && staysInside(app.subfolder)
            && (app.executable.isEmpty() || isPlainName(app.executable))
            && (app.iconFile.isEmpty() || isPlainName(app.iconFile))
            && (app.kind != SampleApp::Kind::symlink || (!app.linkTarget.isEmpty() && staysInside(app.linkTarget)));
        if (!plain) {
            set.error = QStringLiteral("bundle name or folder leaves the sample folder: ") + app.relativePath();
            return set;
        }
        app.path = set.folder + QLatin1Char('/') + app.relativePath();
        const QString parent = QFileInfo(app.path).path();
        if (!QDir().mkpath(parent)) {
            set.error = QStringLiteral("cannot create ") + parent;
            return set;
        }

        if (app.kind == SampleApp::Kind::symlink) {
            const QFileInfo existing(app.path);
            // A leftover link or file from an earlier run is removed, because symlink() fails on
            // an existing path; an existing directory is left, so the call fails.
            if (existing.isSymLink() || existing.isFile()) {
                QFile::remove(app.path);
            }
            // A relative target keeps the link working if the sample folder is moved.
            const QString target = QDir(parent).relativeFilePath(set.folder + QLatin1Char('/') + app.linkTarget);
            if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(app.path).constData()) != 0) {
                set.error = QStringLiteral("cannot link ") + app.path;
                return set;
            }
            set.apps.append(app);
            continue;
        }

        const QString contents = app.path + QStringLiteral("/Contents");
        if (!QDir().mkpath(contents + QStringLiteral("/MacOS")) || !QDir().mkpath(contents + QStringLiteral("/Resources"))) {
            set.error = QStringLiteral("cannot create ") + contents;
            return set;
        }
        bool written = true;
        if (app.kind == SampleApp::Kind::missingInfoPlist) {
            // Removes an Info.plist left in the same place by an earlier run, so the bundle really
            // has none.
            QFile::remove(app.infoPlistPath());
        } else {
            written = writeBytes(app.infoPlistPath(), sampleInfoPlist(app));
        }
        if (written && !app.executable.isEmpty()) {
            // The executable is a shell script that exits with 0 and is given the 0755 mode.
            written = writeBytes(app.executablePath(), QByteArrayLiteral("#!/bin/sh\nexit 0\n"))
                && QFile::setPermissions(app.executablePath(), kExecutableMode);
        }
        if (written && !app.iconFile.isEmpty()) {
            // Usually read from the cache filled by prepare(); a missing entry is rendered at this
            // point.
            written = writeBytes(app.iconPath(), SampleIconCache::shared().icns(app.icon, iconSizes));
        }
        if (!written) {
            set.error = QStringLiteral("cannot write into ") + app.path;
            return set;
        }
        set.apps.append(app);
    }
    return set;
}

SampleAppSet makeSampleApps(const QString& folder, const SampleAppOptions& options)
{
    return writeSampleApps(folder, planSampleApps(options), options.iconSizes);
}

QStringList writeSampleRelatedFiles(const SampleApp& app, const QString& home)
{
    // The name and the identifier become single path components under the home folder, so neither
    // may contain a separator.
    if (!isPlainName(app.name) || app.identifier.isEmpty() || !isPlainName(app.identifier)) {
        return {};
    }
    const QString library = home + QStringLiteral("/Library");
    const QString id = app.identifier;
    const QString name = app.name;
    struct Entry {
        QString item;     // what the uninstaller lists
        QString file;     // a file written inside it (empty: the item is that file)
        QByteArray bytes;
    };
    // Preferences is a single file holding the bundle's Info.plist. Every other item is a folder
    // holding one file of the given size, 3 MiB for Application Support.
    const QList<Entry> entries = {
        {library + QStringLiteral("/Preferences/") + id + QStringLiteral(".plist"), QString(), sampleInfoPlist(app)},
        {library + QStringLiteral("/Caches/") + id, QStringLiteral("Cache.db"), QByteArray(48 * 1024, 'c')},
        {library + QStringLiteral("/Application Support/") + name, QStringLiteral("Library.json"), QByteArray(3 * 1024 * 1024, 'd')},
        {library + QStringLiteral("/Saved Application State/") + id + QStringLiteral(".savedState"),
         QStringLiteral("windows.plist"), QByteArray(2048, 'w')},
        {library + QStringLiteral("/Logs/") + name, QStringLiteral("main.log"), QByteArray(12 * 1024, 'l')},
        {home + QStringLiteral("/.config/") + name, QStringLiteral("settings.conf"), QByteArrayLiteral("[General]\n")},
        {home + QStringLiteral("/.local/share/") + name, QStringLiteral("state.db"), QByteArray(256 * 1024, 's')},
        {home + QStringLiteral("/.cache/") + name, QStringLiteral("thumbnails.bin"), QByteArray(900 * 1024, 't')},
    };
    QStringList written;
    for (const Entry& entry : entries) {
        const QString path = entry.file.isEmpty() ? entry.item : entry.item + u'/' + entry.file;
        // Stops at the first folder or file that cannot be written and returns the items written
        // so far, in table order.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeBytes(path, entry.bytes)) {
            return written;
        }
        written.append(entry.item);
    }
    return written;
}

} // namespace ambrix::test
