// SPDX-License-Identifier: GPL-3.0-or-later
// Filling and sorting the main window's account list, against reading the same names from the
// store: showing the names must cost less than reading them, and grow as n log n.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QTreeView>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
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
#include "tests/support/Files.h"
#include "ui/AccountList.h"

namespace {

using namespace orvane;

constexpr std::size_t kMostNames = 100000;

const std::string& Key() {
    static const std::string key = MakeKeyText("benchmark master password");
    return key;
}

// Names as people write them: words of mixed case, some with digits and blanks, in no order.
std::vector<std::string> MakeNames(std::size_t count) {
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> length(4, 24);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(length(random), ' ');
        bool wordStart = true;
        for (char& c : name) {
            const int k = kind(random);
            if (k == 0 && !wordStart) {
                c = ' ';
                wordStart = true;
                continue;
            }
            c = static_cast<char>(k == 1 ? '0' + letter(random) % 10 : letter(random));
            if (wordStart && k < 5) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            wordStart = false;
        }
        names.push_back(name);
    }
    return names;
}

// A store of kMostNames records in a temporary folder, made once per run.
class Fixture {
public:
    Fixture() : names_(MakeNames(kMostNames)) {
        AccountRecord record{};
        record.account = PackField(Key(), "someone@example.org");
        record.password = PackField(Key(), "correct horse battery staple");
        RecordFile file;
        file.Create(ProgramFolderPath(folder_.path(), kStoreFileName));
        for (const std::string& name : names_) {
            record.name = PackField(Key(), name);
            file.WriteRecord(record);
        }
        file.Close();
    }
    const std::string& Folder() const { return folder_.path(); }
    std::vector<std::string> Names(std::size_t count) const {
        return {names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(count)};
    }

private:
    std::vector<std::string> names_;
    test::TempFolder folder_{"orvane-list-bench"};
};

Fixture* fixture = nullptr;
constexpr int kRepetitions = 5;

// What list loading asks of the store: every name unpacked, in file order.
void BM_ReadNames(benchmark::State& state) {
    const AccountStore store(fixture->Folder());
    for (auto _ : state) {
        NameList names;
        store.LoadNames(Key(), names);
        if (names.size() != kMostNames) {
            state.SkipWithError("the store did not give every name");
        }
        benchmark::DoNotOptimize(names.names().data());
    }
}
BENCHMARK(BM_ReadNames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// What the window does with them: one row each, then one sort by collation keys.
void BM_FillList(benchmark::State& state) {
    const std::vector<std::string> names = fixture->Names(static_cast<std::size_t>(state.range(0)));
    // Rows stand for the records in file order, as after a load.
    std::vector<std::uint64_t> records(names.size());
    std::iota(records.begin(), records.end(), std::uint64_t{0});
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QTreeView>();
        auto* const list = new AccountListModel(view.get());
        view->setUniformRowHeights(true);
        view->setModel(list);
        state.ResumeTiming();
        list->AddNamesSorted(names, records);
        benchmark::DoNotOptimize(list->NameAt(0).data());
        state.PauseTiming();
        if (list->Count() != state.range(0)) {
            state.SkipWithError("the list lost names");
        }
        view.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillList)
    ->Arg(10000)
    ->Arg(static_cast<std::int64_t>(kMostNames))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Both sizes are measured warm. Left alone, the allocator keeps the memory freed by a fill
    // of 10,000 names for the next round but gives the 7 MB of sort keys and entries of a fill
    // of 100,000 back to the system, so that every round of the larger one alone paid fresh
    // page faults: a cost of the allocator, the same once per run for both, not of the sort.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    orvane::bench::InterleavedArguments arguments(argc, argv);
    benchmark::Initialize(arguments.Count(), arguments.Values());
    if (benchmark::ReportUnrecognizedArguments(*arguments.Count(), arguments.Values())) {
        return 1;
    }
    TwofishInitTables();
    Fixture built;
    fixture = &built;
    orvane::bench::MedianReporter reporter(orvane::bench::MedianReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // All times are in milliseconds.
    std::printf("\n");
    orvane::bench::PrintRatio("list_fill_100k_vs_read", "self",
                              reporter.Median("BM_FillList/100000"),
                              reporter.Median("BM_ReadNames"));
    orvane::bench::PrintRatio("list_fill_100k_vs_10k", "self",
                              reporter.Median("BM_FillList/100000"),
                              10 * reporter.Median("BM_FillList/10000"));
    return 0;
}
