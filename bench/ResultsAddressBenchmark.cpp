#include "search/SearchAddresses.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

// Keywords of the given length mixing the three cases the encoder meets:
// bytes kept as they are, spaces, and bytes written as %XX (UTF-8 here).
std::string keywordsOfLength(std::size_t length)
{
    static constexpr std::string_view pattern = "annual report 2024 \xC3\xA9t\xC3\xA9 & more/";
    std::string keywords;
    keywords.reserve(length);
    while (keywords.size() < length)
        keywords += pattern;
    keywords.resize(length);
    return keywords;
}

void BM_resultsAddress(benchmark::State &state)
{
    const std::string keywords = keywordsOfLength(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string address = search::resultsAddress(keywords, 0);
        benchmark::DoNotOptimize(address.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " B keywords");
}

} // namespace

BENCHMARK(BM_resultsAddress)->Arg(16)->Arg(1024)->Arg(32 * 1024);

BENCHMARK_MAIN();
