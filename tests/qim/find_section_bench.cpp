// How fast the section finder answers a reader that enters thousands of
// sections: a file of 10,000 sections and 10,000 searches, each from a
// position a reader would stand at, index build included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "qim/find_section.h"
#include "section_text.h"

namespace {

struct BenchFile {
    explicit BenchFile(const std::string& text)
    {
        char name[] = "/tmp/gf_bench_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            if (write(fd, text.data(), text.size()) == ssize_t(text.size()))
                path = name;
            close(fd);
        }
    }
    ~BenchFile()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    std::string path;
};

template <class Stream>
void SearchSections(benchmark::State& state, int sections, int searches, bool tricky)
{
    SectionText text = GenerateSectionText(sections, 3, tricky);
    BenchFile file(text.text);
    if (file.path.empty()) {
        state.SkipWithError("cannot write the text");
        return;
    }
    for (auto _ : state) {
        Stream stream;
        stream.Open(file.path.c_str(), 0);
        for (int i = 0; i < searches; i++) {
            size_t at = size_t(i) * 7919 % text.readPositions.size();
            stream.Seek(text.readPositions[at], 0);
            benchmark::DoNotOptimize(FindSection(stream, text.names[size_t(i) * 104729 % text.names.size()].c_str()));
        }
    }
    state.counters["searches"] = searches;
    state.counters["bytes"] = double(text.text.size());
}

void FindSection10000Indexed(benchmark::State& state) { SearchSections<QimStream>(state, 10000, 10000, false); }
void FindSection10000IndexedTricky(benchmark::State& state) { SearchSections<QimStream>(state, 10000, 10000, true); }
// The plain scan for comparison, on a hundredth of the searches.
void FindSection10000Scan100(benchmark::State& state) { SearchSections<StreamFile>(state, 10000, 100, false); }

} // namespace

BENCHMARK(FindSection10000Indexed)->Unit(benchmark::kMillisecond);
BENCHMARK(FindSection10000IndexedTricky)->Unit(benchmark::kMillisecond);
BENCHMARK(FindSection10000Scan100)->Unit(benchmark::kMillisecond);
