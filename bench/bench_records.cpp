// SPDX-License-Identifier: GPL-2.0-or-later
// The user's database at its size after years of use: an archive of 100 000
// messages opened and its newest 100 listed, a text search through all of
// them, and a year of sessions summed per billing period. Each figure is the
// time of one whole operation, as a window or kitectl would run it.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "store/data_usage.h"
#include "store/message_archive.h"
#include "store/statement.h"

namespace {

// The text search expects kMessages / 1000 hits, which is 100 here.
constexpr int kMessages = 100000;
constexpr int kSessionsPerDay = 8;

// nftw callback. FTW_DEPTH hands over a folder's contents before the folder itself, so remove()
// meets each folder already empty. A nonzero return stops the walk.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

// A database filled once for every benchmark, removed at the end.
class FilledDatabase {
  public:
    FilledDatabase() {
        char pattern[] = "/tmp/bench-records-XXXXXX";
        folder_ = mkdtemp(pattern);
        path_ = folder_ + "/records.sqlite";
        Database db(path_);
        const std::int64_t now = std::time(nullptr);
        {
            WriteTransaction transaction(db);
            Statement insert(db,
                             "INSERT INTO messages(direction, number, sent_at, reference,"
                             " part_count, complete, text, archived_at)"
                             " VALUES (?, ?, ?, 0, 1, 1, ?, ?)");
            // The word "parcel" goes into i = 7, 1007, …, 99007, which is exactly 100 messages.
            // Every third message gets direction 1, and the numbers cycle through 500 values.
            // sent_at steps 600 s per message, so the last one (i = 99999) sits 600 s before now.
            for (int i = 0; i < kMessages; ++i) {
                // One message in a thousand holds the word searched for.
                const std::string text = "Message number " + std::to_string(i) +
                                         (i % 1000 == 7 ? " about the parcel" : " of the day") +
                                         ", with the usual length of a short text message.";
                insert.Bind(1, i % 3 == 0 ? 1 : 0)
                    .Bind(2, "+49171" + std::to_string(5550000 + i % 500))
                    .Bind(3, now - (kMessages - i) * 600)
                    .Bind(4, text)
                    .Bind(5, now)
                    .Run();
                // Reset lets the same prepared statement run again with the next bindings.
                insert.Reset();
            }
            Statement session(db,
                              "INSERT INTO sessions(started_at, ended_at, network, roaming,"
                              " received, sent) VALUES (?, ?, '99999', ?, ?, ?)");
            // There are 365 × 8 = 2920 sessions, one every 86400 / 8 = 10800 s going back from
            // now. Each lasts 1800 s, and every 50th one is marked roaming.
            for (int i = 0; i < 365 * kSessionsPerDay; ++i) {
                const std::int64_t start = now - i * (86400 / kSessionsPerDay);
                session.Bind(1, start)
                    .Bind(2, start + 1800)
                    .Bind(3, i % 50 == 0 ? 1 : 0)
                    .Bind(4, 20000000 + i)
                    .Bind(5, 2000000)
                    .Run();
                session.Reset();
            }
            transaction.Commit();
        }
        DataUsage(db).Save({15, 5000000000, 80, false});
        // A TRUNCATE checkpoint moves the write-ahead log into the database file and empties the
        // log, so the timed opens find no pending log.
        db.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    ~FilledDatabase() { nftw(folder_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }
    const std::string& Path() const { return path_; }

  private:
    std::string folder_, path_;
};

// The function-local static builds the database on first use only and destroys it at exit, and its
// destructor removes the folder.
const FilledDatabase& Filled() {
    static FilledDatabase filled;
    return filled;
}

void BM_ArchiveOpenAndNewest100(benchmark::State& state) {
    const std::string& path = Filled().Path();
    for (auto _ : state) {
        // The database is opened inside the loop, so each figure covers the open as well as the
        // query.
        Database db(path);
        std::vector<ArchivedMessage> newest = MessageArchive(db).Newest(100);
        if (newest.size() != 100) state.SkipWithError("not 100 rows");
        benchmark::DoNotOptimize(newest);
    }
}
BENCHMARK(BM_ArchiveOpenAndNewest100)->Unit(benchmark::kMillisecond);

void BM_ArchiveTextSearch(benchmark::State& state) {
    Database db(Filled().Path());
    MessageArchive archive(db);
    for (auto _ : state) {
        std::vector<ArchivedMessage> found = archive.Search("parcel");
        // The check expects 100 hits, which matches the 100 messages seeded with the word.
        if (found.size() != kMessages / 1000) state.SkipWithError("wrong number found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ArchiveTextSearch)->Unit(benchmark::kMillisecond);

void BM_UsageYearSummedPerPeriod(benchmark::State& state) {
    Database db(Filled().Path());
    DataUsage usage(db);
    const std::int64_t now = std::time(nullptr);
    for (auto _ : state) {
        // 13 periods are summed back from now over the year of sessions, recomputed on every
        // iteration.
        std::vector<PeriodUse> periods = usage.Periods(now, 13);
        benchmark::DoNotOptimize(periods);
    }
    state.counters["sessions"] = 365 * kSessionsPerDay;
}
BENCHMARK(BM_UsageYearSummedPerPeriod)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
