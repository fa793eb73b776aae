// makeSearchKeys runs for three names of every application on each reload and scan, so its
// cost per name matters. The names below mix what an application folder holds: plain and
// camel-case Latin names, digits, Chinese names, names that mix both, and emoji.
#include "catalog/SearchKeys.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

const QStringList& latinNames()
{
    static const QStringList names = {
        QStringLiteral("Calculator"),         QStringLiteral("Text Editor"),       QStringLiteral("System Settings"),
        QStringLiteral("Harbor FTP"),         QStringLiteral("mindMap Pro"),       QStringLiteral("Quill 2"),
        QStringLiteral("NetScope"),           QStringLiteral("PixelForge 3D"),     QStringLiteral("SQLiteBrowser"),
        QStringLiteral("Tiny Tunes"),         QStringLiteral("xTerminal"),         QStringLiteral("Vault 7"),
        QStringLiteral("HTMLPreviewer"),      QStringLiteral("Mesh-beta"),         QStringLiteral("Photo Studio 2024"),
        QStringLiteral("Disk Utility"),       QStringLiteral("Archive Expander"),  QStringLiteral("Screen Ruler"),
        QStringLiteral("Café Menu"),          QStringLiteral("Notes"),
    };
    return names;
}

const QStringList& ideographNames()
{
    static const QStringList names = {
        QStringLiteral("计算器"),   QStringLiteral("文件管理器"), QStringLiteral("备忘录"),       QStringLiteral("音乐播放器"),
        QStringLiteral("视频剪辑"), QStringLiteral("系统设置"),   QStringLiteral("浏览器"),       QStringLiteral("词典"),
        QStringLiteral("天气"),     QStringLiteral("相机"),
    };
    return names;
}

const QStringList& mixedNames()
{
    static const QStringList names = [] {
        QStringList all = latinNames() + ideographNames();
        all += {
            QStringLiteral("QQ笔记"),         QStringLiteral("天气SkyView"),  QStringLiteral("Mail 邮件 2"),
            QStringLiteral("Tiny Tunes 🎵"),  QStringLiteral("🚀 Launcher"),  QStringLiteral("Pho\u0301to Lab"),
            QStringLiteral("Привет Chat"),    QStringLiteral("カメラ Pro"),   QStringLiteral(""),
            QStringLiteral("1\ufe0f\u20e3 Password"),
        };
        return all;
    }();
    return names;
}

void runOver(benchmark::State& state, const QStringList& names)
{
    for (auto _ : state) {
        for (const QString& name : names) {
            benchmark::DoNotOptimize(ambrix::makeSearchKeys(name));
        }
    }
    // Reported as time per name rather than per pass over the list.
    state.counters["per_name"] = benchmark::Counter(static_cast<double>(state.iterations()) * names.size(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * names.size());
}

void BM_MakeSearchKeys_Mixed(benchmark::State& state)
{
    runOver(state, mixedNames());
}
BENCHMARK(BM_MakeSearchKeys_Mixed);

void BM_MakeSearchKeys_Latin(benchmark::State& state)
{
    runOver(state, latinNames());
}
BENCHMARK(BM_MakeSearchKeys_Latin);

void BM_MakeSearchKeys_Ideographs(benchmark::State& state)
{
    runOver(state, ideographNames());
}
BENCHMARK(BM_MakeSearchKeys_Ideographs);

// Several scan threads at once: each works on its own copy of the transliterator.
BENCHMARK(BM_MakeSearchKeys_Mixed)->Threads(4)->UseRealTime();

} // namespace
