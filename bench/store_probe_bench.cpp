// The look at the store before it is opened at start: SQLite's check of the file and the read
// of the schema, over a catalogue store of N applications, each in a cell of its own (the shape
// of a store after the first fill). The figures to watch:
//   BM_StoreProbe/10000/1        the probe over the file alone as the store's close left it (a
//                                start after a clean quit): the quick check of its pages
//   BM_StoreProbe/10000/0        the same file changed since (by another program, a copy put in
//                                place, a crash): the full check, every index against its table
//   BM_StoreProbeWithLog/10000   the file with the store's write-ahead log and its index beside
//                                it (the store after a kill), read through the index: full check
//   BM_StoreOpen/10000           the whole open at start after a clean quit, of which the probe
//                                is a part
//   BM_StoreCheck/10000/k        SQLite's check alone on the file: k = 0 the quick check with the
//                                probe's small cache, 1 the full check with the default cache
//   BM_StoreSave/10000           one rename saved through the store, as an edit is: the unit, its
//                                save, the copy of the store that the program keeps after every
//                                save (for a file written over under it) and the checkpoint
//   BM_StoreImage/10000          that copy alone (SQLite's serialization of the database)
#include "catalog/CatalogSchema.h"
#include "platform/store/Store.h"
#include "platform/store/StoreProbe.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

using ambrix::platform::StoreTransaction;

// A closed catalogue store of `count` applications in a folder of its own; with `withLog`, a
// connection to it stays open with its last writes in the log (which it never folds in), so
// that the file has its -wal and -shm beside it.
struct FilledStore {
    QString folder;
    QString path;
    sqlite3* holder = nullptr;

    FilledStore(int count, bool withLog)
    {
        folder = QDir::tempPath() + QStringLiteral("/store-probe-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(folder);
        path = folder + QStringLiteral("/Ambrix.sqlite");
        {
            auto store = ambrix::platform::Store::open({.path = path, .migrations = ambrix::CatalogSchema::migrations()});
            if (!store) {
                return;
            }
            store->mainContext().performAndWait([&](StoreTransaction& unit) {
                ambrix::platform::StoreStatement group = unit.prepare(
                    QStringLiteral("INSERT INTO GroupEntity (id, page, \"order\") VALUES (?, ?, ?)"));
                ambrix::platform::StoreStatement app = unit.prepare(QStringLiteral(
                    "INSERT INTO AppEntity (id, bundleId, bundleName, version, build, name, url, group_rowid, "
                    "group_index) VALUES (?, ?, ?, '1.0', '1', ?, ?, ?, 0)"));
                for (int i = 0; i < count; ++i) {
                    group.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                        .bind(2, qint64(i / 35))
                        .bind(3, qint64(i % 35));
                    if (group.run()) {
                        return;
                    }
                    const QString name = QStringLiteral("Sample Application %1").arg(i);
                    app.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                        .bind(2, QStringLiteral("org.example.sample%1").arg(i))
                        .bind(3, name)
                        .bind(4, name)
                        .bind(5, QStringLiteral("file:///Applications/Sample%20Application%20%1.app/").arg(i))
                        .bind(6, unit.lastInsertRowId());
                    if (app.run()) {
                        return;
                    }
                }
                unit.save();
            });
        }
        if (withLog) {
            sqlite3_open(QFile::encodeName(path).constData(), &holder);
            sqlite3_exec(holder, "PRAGMA wal_autocheckpoint = 0; UPDATE GroupEntity SET page = page WHERE pk % 7 = 0",
                         nullptr, nullptr, nullptr);
        }
    }

    ~FilledStore()
    {
        if (holder) {
            // Closing would fold the log in; the folder goes anyway.
            sqlite3_close(holder);
        }
        QDir(folder).removeRecursively();
    }
};

void probe(benchmark::State& state, bool withLog)
{
    FilledStore filled(int(state.range(0)), withLog);
    if (!withLog && state.range(1) == 0) {
        // What the close noted of the file: without it, the file counts as changed since.
        QFile::remove(filled.path + QStringLiteral("-closed"));
    }
    if (withLog && !QFileInfo::exists(filled.path + QStringLiteral("-shm"))) {
        state.SkipWithError("no log beside the store");
        return;
    }
    for (auto _ : state) {
        const ambrix::platform::StoreError failure =
            ambrix::platform::StoreProbe::check(filled.path, ambrix::CatalogSchema::migrations());
        if (failure) {
            state.SkipWithError(failure.description().toUtf8().constData());
            return;
        }
    }
    state.counters["fileKiB"] = double(QFileInfo(filled.path).size()) / 1024;
}

void BM_StoreProbe(benchmark::State& state)
{
    probe(state, false);
}

void BM_StoreProbeWithLog(benchmark::State& state)
{
    probe(state, true);
}

void BM_StoreOpen(benchmark::State& state)
{
    FilledStore filled(int(state.range(0)), false);
    for (auto _ : state) {
        ambrix::platform::StoreError failure;
        auto store = ambrix::platform::Store::open(
            {.path = filled.path, .migrations = ambrix::CatalogSchema::migrations()}, &failure);
        if (!store) {
            state.SkipWithError(failure.description().toUtf8().constData());
            return;
        }
        // Closing folds the open's log into the file, as the next start finds it.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_StoreCheck(benchmark::State& state)
{
    FilledStore filled(int(state.range(0)), false);
    const QByteArray uri =
        QUrl::fromLocalFile(filled.path).toEncoded() + QByteArrayLiteral("?mode=ro&immutable=1");
    const char* const settings[] = {"PRAGMA cache_size = 16", "PRAGMA cache_size = -2000"};
    const char* const checks[] = {"PRAGMA quick_check(1)", "PRAGMA integrity_check(1)"};
    const auto kind = std::size_t(state.range(1));
    for (auto _ : state) {
        // A connection of its own each time, as each start has: its cache starts empty.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            state.SkipWithError("the store cannot be opened");
            return;
        }
        sqlite3_exec(db, settings[kind], nullptr, nullptr, nullptr);
        bool whole = false;
        sqlite3_exec(
            db, checks[kind],
            [](void* result, int, char** values, char**) {
                *static_cast<bool*>(result) = values[0] && std::strcmp(values[0], "ok") == 0;
                return 0;
            },
            &whole, nullptr);
        sqlite3_close(db);
        if (!whole) {
            state.SkipWithError("the store is not whole");
            return;
        }
    }
}

void BM_StoreSave(benchmark::State& state)
{
    FilledStore filled(int(state.range(0)), false);
    ambrix::platform::StoreError failure;
    auto store = ambrix::platform::Store::open({.path = filled.path, .migrations = ambrix::CatalogSchema::migrations()},
                                               &failure);
    if (!store) {
        state.SkipWithError(failure.description().toUtf8().constData());
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        store->mainContext().performAndWait([&](StoreTransaction& unit) {
            if (!unit.execute(QStringLiteral("UPDATE AppEntity SET name = ? WHERE pk = ?"),
                              {QStringLiteral("Renamed %1").arg(n), 1 + n % state.range(0)})) {
                failure = unit.save();
            }
        });
        if (failure) {
            state.SkipWithError(failure.description().toUtf8().constData());
            return;
        }
    }
    store->close();
}

void BM_StoreImage(benchmark::State& state)
{
    FilledStore filled(int(state.range(0)), false);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(filled.path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_int64 size = 0;
    for (auto _ : state) {
        unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
        benchmark::DoNotOptimize(image);
        sqlite3_free(image);
    }
    state.counters["imageKiB"] = double(size) / 1024;
    sqlite3_close(db);
}

BENCHMARK(BM_StoreProbe)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreProbeWithLog)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCheck)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreImage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
