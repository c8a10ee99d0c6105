// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the names of a store, against unsealing the same names from memory: the file layer
// should add nothing that shows, and the cost should grow linearly with the records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
#include "crypto/Twofish.h"
#include "store/AccountStore.h"
#include "store/KeyDerivation.h"
#include "store/NameList.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/Sealing.h"
#include "tests/support/Files.h"

namespace {

using namespace orvane;

// The key text is derived on the first call and the same string is returned from then on. That
// first call comes from Fixtures::Get while a store is being built, so the derivation stays out of
// the timed loops.
const std::string& Key() {
    static const std::string key = MakeKeyText("benchmark master password");
    return key;
}

// One store per size, built once per run in a temporary folder. Only the names are sealed one
// by one (they are what is read); the account and password slots share one packed field.
class Fixtures {
public:
    struct Store {
        std::string folder;
        // These are copies of the very slots written to the file, so the in-memory benchmarks
        // unpack the same sealed bytes that BM_LoadNames has to fetch from disk.
        std::vector<FieldSlot> nameSlots;  // the Name slots, in file order
        std::string middleName;
    };

    // The store is built on the first request for a size and reused by later repetitions.
    // Benchmarks call this ahead of their loop, so building is not timed. The returned reference
    // stays good when other sizes are added, because std::map does not move its elements on
    // insertion.
    const Store& Get(std::size_t records) {
        auto found = stores_.find(records);
        if (found != stores_.end()) {
            return found->second;
        }
        Store store;
        // A subfolder named after the record count keeps the stores of different sizes apart,
        // since they share one file name.
        store.folder = root_ / std::to_string(records);
        std::filesystem::create_directory(store.folder);
        // Seeding with the size makes the names of a given size repeat from run to run, so their
        // lengths do not shift the figures.
        std::mt19937 random(static_cast<std::mt19937::result_type>(records));
        std::uniform_int_distribution<std::size_t> length(8, 30);
        std::uniform_int_distribution<int> letter('a', 'z');
        AccountRecord record{};
        record.account = PackField(Key(), "someone@example.org");
        record.password = PackField(Key(), "correct horse battery staple");
        RecordFile file;
        file.Create(ProgramFolderPath(store.folder, kStoreFileName));
        for (std::size_t i = 0; i < records; ++i) {
            std::string name(length(random), ' ');
            for (char& c : name) {
                c = static_cast<char>(letter(random));
            }
            // Integer division picks the record: of 10000 it is index 5000, counted from zero.
            // BM_FindAccount looks this name up later.
            if (i == records / 2) {
                store.middleName = name;
            }
            record.name = PackField(Key(), name);
            store.nameSlots.push_back(record.name);
            file.WriteRecord(record);
        }
        // Closing comes before the store is handed out, so no benchmark reads the folder while
        // this writer still has the file open.
        file.Close();
        return stores_.emplace(records, std::move(store)).first->second;
    }

private:
    test::TempFolder root_{"orvane-bench"};
    std::map<std::size_t, Store> stores_;
};

// Null until main points it at its own Fixtures. The benchmarks dereference it unchecked, so it
// must be set before RunSpecifiedBenchmarks.
Fixtures* fixtures = nullptr;
constexpr int kRepetitions = 5;

void BM_LoadNames(benchmark::State& state) {
    const auto& fixture = fixtures->Get(static_cast<std::size_t>(state.range(0)));
    const AccountStore store(fixture.folder);
    for (auto _ : state) {
        NameList names;
        store.LoadNames(Key(), names);
        benchmark::DoNotOptimize(names.names().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The processor time of every thread: a bulk call may split the names over the cores.
BENCHMARK(BM_LoadNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The same names, unpacked from slots already in memory: no file at all.
void BM_UnpackNamesFromMemory(benchmark::State& state) {
    const auto& fixture = fixtures->Get(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The vector starts empty and grows without a reserve, so its reallocations are part of
        // the measured time.
        std::vector<std::string> names;
        for (const FieldSlot& slot : fixture.nameSlots) {
            names.push_back(UnpackField(Key(), slot));
        }
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnpackNamesFromMemory)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The same names unpacked as one batch: one key setup, several names deciphered side by side.
void BM_UnpackNamesBatch(benchmark::State& state) {
    const auto& fixture = fixtures->Get(static_cast<std::size_t>(state.range(0)));
    std::vector<const FieldSlot*> slots;
    for (const FieldSlot& slot : fixture.nameSlots) {
        slots.push_back(&slot);
    }
    for (auto _ : state) {
        std::vector<std::string> names = UnpackFields(Key(), slots);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnpackNamesBatch)
    ->Arg(10000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// One iteration is one lookup by name, with the store object made before the timing begins.
void BM_FindAccount(benchmark::State& state) {
    const auto& fixture = fixtures->Get(static_cast<std::size_t>(state.range(0)));
    const AccountStore store(fixture.folder);
    for (auto _ : state) {
        auto found = store.FindAccount(Key(), fixture.middleName);
        if (!found) {
            state.SkipWithError("the account was not found");
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindAccount)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    orvane::bench::InterleavedArguments arguments(argc, argv);
    benchmark::Initialize(arguments.Count(), arguments.Values());
    // Initialize removes the flags it knows from the arguments, so whatever is left is a mistyped
    // or foreign one and ends the run before any store is built.
    if (benchmark::ReportUnrecognizedArguments(*arguments.Count(), arguments.Values())) {
        return 1;
    }
    // This has to precede the benchmarks, because the first sealing happens inside them, when
    // Fixtures::Get builds a store.
    TwofishInitTables();
    Fixtures built;
    fixtures = &built;
    orvane::bench::MedianReporter reporter(orvane::bench::MedianReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // All times are in milliseconds.
    std::printf("\n");
    // Ten times the small median is what linear growth predicts. If 10000 names took 2 ms and
    // 100000 took 20 ms, both values passed would be 20.
    orvane::bench::PrintRatio("names_100k_vs_10k", "self", reporter.Median("BM_LoadNames/100000"),
                              10 * reporter.Median("BM_LoadNames/10000"));
    orvane::bench::PrintRatio("names_vs_seals", "self", reporter.Median("BM_LoadNames/10000"),
                              reporter.Median("BM_UnpackNamesFromMemory/10000"));
    orvane::bench::PrintRatio("batch_vs_seals", "self",
                              reporter.Median("BM_UnpackNamesBatch/10000"),
                              reporter.Median("BM_UnpackNamesFromMemory/10000"));
    return 0;
}
