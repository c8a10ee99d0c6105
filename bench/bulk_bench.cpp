// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that touch every record, against the list (the names alone) on the same store of
// 100,000 accounts, in wall time with the threads the program picks; and the list of 1,000,000
// accounts split over the cores against one thread (the thread count forced, as only a
// benchmark does).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/MedianReporter.h"
#include "crypto/Twofish.h"
#include "store/AccountStore.h"
#include "store/KeyDerivation.h"
#include "store/NameList.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/Sealing.h"
#include "store/StoreCheck.h"
#include "tests/support/Files.h"
#include "transfer/AccountCsv.h"

namespace {

using namespace orvane;
using transfer::AppendCsvLine;
using transfer::CsvFormat;
using transfer::CsvHeader;

// Times the commands that go through a whole store, each on a generated store of a given size, and
// prints their medians as ratios to the list of names. main creates the fixtures and hands them
// over through a global pointer. A benchmark asks for its folder before its timed loop, so
// building a store is never part of a figure, and benchmarks of the same size share one store. The
// reporter collects the medians during the run, and main looks them up by name afterwards, which
// ties the names in main to the function names and sizes registered above it.
const std::string& Key() {
    static const std::string key = MakeKeyText("benchmark master password");
    return key;
}
const std::string& NewKey() {
    static const std::string key = MakeKeyText("the next master password");
    return key;
}

// One store per size, every field of its own (names of 8 to 30 letters, accounts and passwords
// of 12 to 28 characters), sealed in bulk once per run in a temporary folder.
class Fixtures {
public:
    // The first request for a size builds the store, later ones find its folder in the map. The
    // reference returned stays valid while other sizes are added, because a std::map does not move
    // its elements.
    const std::string& Get(std::size_t records) {
        auto found = folders_.find(records);
        if (found != folders_.end()) {
            return found->second;
        }
        const std::string folder = root_ / std::to_string(records);
        std::filesystem::create_directory(folder);
        // Seeded with the record count, so a store of one size gets the same texts on each run and
        // its figures can be compared between runs.
        std::mt19937 random(static_cast<std::mt19937::result_type>(records));
        std::uniform_int_distribution<std::size_t> nameLength(8, 30);
        std::uniform_int_distribution<std::size_t> fieldLength(12, 28);
        std::uniform_int_distribution<int> letter('a', 'z');
        const auto text = [&](std::size_t length) {
            std::string t(length, ' ');
            for (char& c : t) {
                c = static_cast<char>(letter(random));
            }
            return t;
        };
        const BulkCipher cipher(Key());
        RecordFile file;
        file.Create(ProgramFolderPath(folder, kStoreFileName));
        // One batch of records, reused: each round overwrites the slots of the last, so memory
        // stays bounded by kBulkRecords however large the store is.
        std::vector<AccountRecord> chunk(kBulkRecords);
        for (std::size_t first = 0; first < records; first += kBulkRecords) {
            // The last batch may be short. Were kBulkRecords 30,000, then 100,000 records would go
            // as three full batches and one of 10,000.
            const std::size_t count = std::min(kBulkRecords, records - first);
            std::vector<std::string> texts;
            std::vector<FieldSlot*> targets;
            for (std::size_t i = 0; i < count; ++i) {
                texts.push_back(text(nameLength(random)));
                // The suffix adds 12 characters to the random part, so an account is 24 to 40
                // characters long.
                texts.push_back(text(fieldLength(random)) + "@example.org");
                texts.push_back(text(fieldLength(random)));
                // Texts and targets must keep the same order, since they are paired by position:
                // record i of the batch has its name at 3i, its account at 3i + 1 and its password
                // at 3i + 2. The pointers hold because chunk is never resized.
                targets.insert(targets.end(),
                               {&chunk[i].name, &chunk[i].account, &chunk[i].password});
            }
            PackTexts(cipher, texts, targets);
            for (std::size_t i = 0; i < count; ++i) {
                file.WriteRecord(chunk[i]);
            }
        }
        file.Close();
        return folders_.emplace(records, folder).first->second;
    }

private:
    test::TempFolder root_{"orvane-bench"};
    std::map<std::size_t, std::string> folders_;
};

// BENCHMARK registers its functions before main starts, so they can't be handed the fixtures; main
// sets this before it runs them.
Fixtures* fixtures = nullptr;
constexpr int kRepetitions = 5;
constexpr std::int64_t kAccounts = 100000;
constexpr std::int64_t kMillion = 1000000;

// The first argument of a benchmark is its record count. Call this outside the timed loop: it may
// have to build the store.
const std::string& Folder(const benchmark::State& state) {
    return fixtures->Get(static_cast<std::size_t>(state.range(0)));
}

void BM_List(benchmark::State& state) {
    const AccountStore store(Folder(state));
    for (auto _ : state) {
        // A fresh list on each pass, so that its allocation and release count as part of opening a
        // store.
        NameList names;
        store.LoadNames(Key(), names);
        benchmark::DoNotOptimize(names.names().data());
    }
}

// What search reads: names and accounts.
void BM_Search(benchmark::State& state) {
    const AccountStore store(Folder(state));
    for (auto _ : state) {
        std::size_t bytes = 0;
        store.ReadAllAccounts(
            Key(),
            [&](std::uint64_t, const AccountFields& fields) {
                // Adding up the sizes uses both fields of each record, and the sum is then kept
                // from being optimized away.
                bytes += fields.name.size() + fields.account.size();
            },
            AccountParts::NameAndAccount);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Check(benchmark::State& state) {
    const AccountStore store(Folder(state));
    for (auto _ : state) {
        const StoreReport report = CheckStore(store, Key());
        benchmark::DoNotOptimize(report.records);
    }
}

// The change of master password's rewrite: every field re-sealed into a synced temporary.
void BM_Passwd(benchmark::State& state) {
    AccountStore store(Folder(state));
    for (auto _ : state) {
        const auto digest = store.ResealInto(Key(), NewKey(), "hey.sde");
        benchmark::DoNotOptimize(digest);
    }
    // Removed once, after the loop: the deletion is not timed, and the temporary does not stay in
    // the folder the other benchmarks share.
    std::filesystem::remove(store.PathOf("hey.sde"));
}

// The CSV export's lines, in memory.
void BM_ExportCsv(benchmark::State& state) {
    const AccountStore store(Folder(state));
    for (auto _ : state) {
        std::string out = CsvHeader(CsvFormat::Orvane);
        store.ReadAllAccounts(Key(), [&](std::uint64_t, const AccountFields& fields) {
            AppendCsvLine(CsvFormat::Orvane, fields, out);
        });
        benchmark::DoNotOptimize(out.data());
    }
}

// The list with the threads forced to range(1) (0: as the program picks).
void BM_ListThreads(benchmark::State& state) {
    const AccountStore store(Folder(state));
    // Must outlive the loop, so that each pass runs with the forced thread count.
    const ScopedBulkThreads threads(static_cast<unsigned>(state.range(1)));
    for (auto _ : state) {
        NameList names;
        store.LoadNames(Key(), names);
        benchmark::DoNotOptimize(names.names().data());
    }
}

// Real time matters here: by default the library goes by the main thread's CPU time, which would
// leave out work done on other threads.
#define BULK_BENCHMARK(name)            \
    BENCHMARK(name)                     \
        ->Arg(kAccounts)                \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(kRepetitions)     \
        ->ReportAggregatesOnly(true)
BULK_BENCHMARK(BM_List);
BULK_BENCHMARK(BM_Search);
BULK_BENCHMARK(BM_Check);
BULK_BENCHMARK(BM_Passwd);
BULK_BENCHMARK(BM_ExportCsv);
// A pass over a million accounts is long enough to be timed alone, so each repetition is a single
// pass and the median is the middle one of three.
BENCHMARK(BM_ListThreads)
    ->Args({kMillion, 1})
    ->Args({kMillion, 2})
    ->Args({kMillion, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    orvane::bench::InterleavedArguments arguments(argc, argv);
    benchmark::Initialize(arguments.Count(), arguments.Values());
    if (benchmark::ReportUnrecognizedArguments(*arguments.Count(), arguments.Values())) {
        return 1;
    }
    TwofishInitTables();
    // Created only once the arguments are accepted, so a mistyped flag ends the run before a
    // temporary folder is made. It must live until the benchmarks have run.
    Fixtures built;
    fixtures = &built;
    orvane::bench::MedianReporter reporter(orvane::bench::MedianReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\ncores: %u\n", std::thread::hardware_concurrency());
    // The reporter's keys are the function name and its arguments, without the suffixes the
    // console shows for real time and repetitions. A benchmark that was filtered out gives 0, and
    // its ratio is not printed.
    const double list = reporter.Median("BM_List/100000");
    orvane::bench::PrintRatio("search_vs_list", "self", reporter.Median("BM_Search/100000"), list);
    orvane::bench::PrintRatio("check_vs_list", "self", reporter.Median("BM_Check/100000"), list);
    orvane::bench::PrintRatio("passwd_vs_list", "self", reporter.Median("BM_Passwd/100000"), list);
    orvane::bench::PrintRatio("export_csv_vs_list", "self", reporter.Median("BM_ExportCsv/100000"),
                              list);
    // Here the single thread is the denominator, so below 1 means the split is faster: 120 ms
    // against 400 ms prints 0.300.
    const double one = reporter.Median("BM_ListThreads/1000000/1");
    orvane::bench::PrintRatio("open_1m_vs_one_thread", "two_threads",
                              reporter.Median("BM_ListThreads/1000000/2"), one);
    orvane::bench::PrintRatio("open_1m_vs_one_thread", "all_cores",
                              reporter.Median("BM_ListThreads/1000000/0"), one);
    return 0;
}
