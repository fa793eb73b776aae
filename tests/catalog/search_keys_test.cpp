/*
 * Checks makeSearchKeys, which turns a name into a lower-case full key and an initials key,
 * against a table of expected pairs. Each table row runs as its own parameterized test case, named
 * from its description. Separate tests cover unpaired UTF-16 surrogates and several threads
 * computing the same keys at once. A last test requires cachedSearchKeys to return the same keys
 * as makeSearchKeys, both on a first call and on a repeated one.
 */
#include "catalog/SearchKeys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace ambrix;

namespace ambrix {
// Readable failure messages, with the escapes of non-ASCII characters visible.
void PrintTo(const SearchKeys& keys, std::ostream* os)
{
    *os << "{full: \"" << keys.full.toStdString() << "\", initials: \"" << keys.initials.toStdString() << "\"}";
}
} // namespace ambrix

namespace {

// One table row: a description used as the test name and failure note, the UTF-8 input name, and
// the expected full and initials keys, also UTF-8.
struct KeysCase {
    const char* what;
    const char* name; // UTF-8
    const char* full;
    const char* initials;
};

// Prints only the description, so gtest reports a failing parameter by its readable label instead
// of dumping raw bytes.
std::ostream& operator<<(std::ostream& os, const KeysCase& c)
{
    return os << c.what;
}

class SearchKeysTable : public ::testing::TestWithParam<KeysCase> {};

TEST_P(SearchKeysTable, GivesTheFullAndInitialsKeys)
{
    const KeysCase& c = GetParam();
    // Expected keys are decoded from UTF-8 the same way as the input, so rows with escapes compare
    // as equal strings.
    const SearchKeys expected{QString::fromUtf8(c.full), QString::fromUtf8(c.initials)};
    EXPECT_EQ(makeSearchKeys(QString::fromUtf8(c.name)), expected) << c.what;
}

// Rows whose full and initials are both empty show inputs that contribute nothing at all; empty
// input must also yield empty keys.
const KeysCase kCases[] = {
    // Words split at spaces, punctuation, case changes and digit-letter changes.
    {"words split at spaces", "Visual Studio Code", "visualstudiocode", "vsc"},
    {"lower to upper and letter to digit split", "iTerm2", "iterm2", "it2"},
    {"digit to letter splits, space ends the run", "1Password 7", "1password7", "1p7"},
    {"capitals stay with the word that follows", "HTMLEditor", "htmleditor", "h"},
    {"hyphen ends a run", "Xcode-beta", "xcodebeta", "xb"},
    {"lower then capitals", "macOS", "macos", "mo"},
    {"a run of capitals after lower case is one piece", "fooBAR", "foobar", "fb"},
    {"every digit-letter change splits", "R2D2", "r2d2", "r2d2"},
    {"capital after a digit splits by the digit rule", "3D", "3d", "3d"},
    {"digits alone form a piece", "2048", "2048", "2"},
    {"line breaks end a run", "Foo\nBar", "foobar", "fb"},

    // Ideographs become pinyin syllables without tone marks, one piece per syllable.
    {"two ideographs, two syllables", "\u4e2d\u6587", "zhongwen", "zw"},
    {"five ideographs", "\u6587\u4ef6\u7ba1\u7406\u5668", "wenjianguanliqi", "wjglq"},
    {"Latin capitals then ideographs", "QQ\u7b14\u8bb0", "qqbiji", "qbj"},
    {"ideographs then a Latin word", "\u5929\u6c14SkyView", "tianqiskyview", "tqsv"},
    {"an ideograph ends a Latin run, a digit ends an ideograph run", "SkyView\u5929\u6c142", "skyviewtianqi2", "svtq2"},
    {"variation selector on an ideograph is dropped with the marks", "\u845b\U000E0100", "ge", "g"},

    // Only ASCII letters and digits and the unified ideographs contribute.
    {"empty name", "", "", ""},
    {"only spaces and punctuation", "  -- (!?) .", "", ""},
    {"Cyrillic", "\u041f\u0440\u0438\u0432\u0435\u0442", "", ""},
    {"Greek", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "", ""},
    {"kana", "\u30ab\u30bf\u30ab\u30ca", "", ""},
    {"Hangul", "\ud55c\uae00", "", ""},
    {"full-width Latin letters", "\uff21\uff22\uff23", "", ""},
    {"ideograph of extension A", "\u3400", "", ""},
    {"ideograph of extension B", "\U00020000", "", ""},
    {"compatibility ideograph", "\uf900", "", ""},
    {"a dropped ideograph ends the run", "A\U00020000B", "ab", "ab"},
    {"emoji end a run", "Foo\U0001F3B5Bar", "foobar", "fb"},
    {"emoji before a word", "\U0001F3B5 Music", "music", "m"},

    // Accents: one precomposed scalar is dropped, a combining accent stays with its letter.
    {"precomposed accent ends the run", "Caf\u00e9", "caf", "c"},
    {"combining accent stays in the run", "Cafe\u0301", "cafe\u0301", "c"},
    {"an initial keeps its combining accent", "E\u0301clair", "e\u0301clair", "e\u0301"},
    {"a keycap starting with a digit is one character", "1\ufe0f\u20e3 Pad", "1\ufe0f\u20e3pad", "1\ufe0f\u20e3p"},
};

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_', e.g. "hyphen ends a run" gives "hyphen_ends_a_run"; gtest also rejects duplicate
// names, so descriptions must stay distinct after this replacement.
INSTANTIATE_TEST_SUITE_P(Names, SearchKeysTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeysCase>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name) {
                                 // The cast to unsigned char keeps std::isalnum defined for bytes
                                 // above 127.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(SearchKeys, UnpairedSurrogatesAreDroppedWithoutHarm)
{
    // 0xD800 is a high surrogate followed by 'b' rather than a low one, and 0xDC00 is a low
    // surrogate with no high one before it; the expected initials "ab" mean the first stray unit
    // ends the run, making a and b separate pieces.
    const QString name = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    EXPECT_EQ(makeSearchKeys(name), (SearchKeys{QStringLiteral("ab"), QStringLiteral("ab")}));
}

// Every thread checks every table row 20 times, so wrong results from shared state would show up
// as mismatches.
TEST(SearchKeys, ThreadsComputingAtOnceGetTheSameKeys)
{
    std::vector<QString> names;
    std::vector<SearchKeys> expected;
    for (const KeysCase& c : kCases) {
        names.push_back(QString::fromUtf8(c.name));
        expected.push_back({QString::fromUtf8(c.full), QString::fromUtf8(c.initials)});
    }
    constexpr int threadCount = 4;
    // One counter per thread, so no two threads write the same element and no atomics are needed.
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by copy because the loop variable changes; names and expected are shared
        // by reference but only read.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < names.size(); ++i) {
                    if (!(makeSearchKeys(names[i]) == expected[i])) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    // Joining every thread first means each counter is final before it is read.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

} // namespace

TEST(CachedSearchKeys, GiveTheSameKeysAsComputingThem)
{
    // The two names that differ only in letter case must each get keys matching their own
    // computation.
    for (const char* name : {"Photo Booth", "计算器", "", "Xcode 15", "photo booth"}) {
        const QString text = QString::fromUtf8(name);
        for (int round = 0; round < 2; ++round) { // the second round answers from the cache
            const ambrix::SearchKeys cached = ambrix::cachedSearchKeys(text);
            const ambrix::SearchKeys computed = ambrix::makeSearchKeys(text);
            // The fields are compared one by one, so a failure shows which key differs.
            EXPECT_EQ(cached.full, computed.full) << name;
            EXPECT_EQ(cached.initials, computed.initials) << name;
        }
    }
}
