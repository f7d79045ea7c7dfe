#include "qim/find_section.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "qim/print_message.h"
#include "qim/qim_text.h"

namespace {

// The search reads lines into a 256-byte buffer with a line read of at most
// 254 characters, so a longer line is read, and tested, in pieces.
constexpr int32_t LineBufferSize = 256;
constexpr int32_t LineReadSize = 255;

// What one line read of the search meets.
struct SearchStep {
    bool end;      // the read met the end of the file; its piece is not tested
    bool named;    // a marker piece followed by a candidate that can match a name
};

// One line read at the stream position and, after a marker piece, the read of
// the name candidate. The scan, the index and the search from a position off
// the indexed path all go through here, so that they see the same lines.
SearchStep ReadSearchStep(StreamFile& stream, char candidate[QimTokenSize])
{
    char line[LineBufferSize];
    stream.GetLine(line, LineReadSize);
    if (stream.Eof())
        return {true, false};
    if (std::strncmp(line, "====", 4) != 0)
        return {false, false};
    // A candidate cut to 255 characters is longer than any name: no match.
    bool cut;
    bool named = ScanToken(stream, candidate, &cut) == 1 && !cut;
    return {false, named};
}

int32_t ReportMissing(StreamFile& stream, const char* name, int32_t start)
{
    std::string text = std::string("Unexpected end of file! Can not find '") + name + "'!";
    // After a read error the end was never reached: the file's reader reports
    // one that could not be read.
    if (!stream.ReadFailed())
        PrintMessage(text.c_str());
    if (start >= 0)
        stream.Seek(start, 0);
    return -1;
}

} // namespace

// The path of the search from the start of the file: every position at which
// it reads a line, and every marker with its candidate. The path does not
// depend on the name looked for (a search only stops earlier on it), so a
// search that reaches one of these positions goes on exactly along it.
class SectionIndex {
public:
    struct Marker {
        int32_t line;    // position of the marker piece
        int32_t after;   // position just after its candidate: the search's result
    };

    FILE* file = nullptr;   // the stream and its length when the index was built
    int32_t size = -1;
    std::vector<int32_t> lines;   // ascending
    std::vector<Marker> markers;  // ascending by line
    std::unordered_map<std::string, std::vector<int32_t>> byName;   // marker numbers

    void Build(StreamFile& stream)
    {
        stream.Seek(0, 0);
        char candidate[QimTokenSize];
        for (;;) {
            int32_t at = stream.Tell();
            lines.push_back(at);
            SearchStep step = ReadSearchStep(stream, candidate);
            if (step.end)
                break;
            if (step.named) {
                byName[candidate].push_back(int32_t(markers.size()));
                markers.push_back({at, stream.Tell()});
            }
        }
    }

    bool OnPath(int32_t position) const { return std::binary_search(lines.begin(), lines.end(), position); }

    // The result of the first marker of the list at or after a position of
    // the path, or -1.
    int32_t FirstFrom(const std::vector<int32_t>* list, int32_t position) const
    {
        if (list == nullptr)
            return -1;
        auto it = std::lower_bound(list->begin(), list->end(), position,
                                   [this](int32_t m, int32_t pos) { return markers[m].line < pos; });
        return it == list->end() ? -1 : markers[*it].after;
    }
};

QimStream::~QimStream() { delete index; }

FILE* QimStream::Open(const char* name, int32_t binary)
{
    delete index;
    index = nullptr;
    return StreamFile::Open(name, binary);
}

int32_t QimStream::Close(int32_t which)
{
    if (which == 0) {
        delete index;
        index = nullptr;
    }
    return StreamFile::Close(which);
}

int32_t ScanForSection(StreamFile& stream, const char* name)
{
    if (stream.input == nullptr)
        return ReportMissing(stream, name, -1);
    int32_t start = stream.Tell();
    bool wrapped = false;
    char candidate[QimTokenSize];
    for (;;) {
        SearchStep step = ReadSearchStep(stream, candidate);
        if (step.end) {
            if (wrapped)
                break;
            wrapped = true;
            stream.Seek(0, 0);
            continue;
        }
        if (step.named && std::strcmp(candidate, name) == 0) {
            int32_t found = stream.Tell();
            stream.Seek(start, 0);
            return found;
        }
    }
    return ReportMissing(stream, name, start);
}

namespace {

SectionIndex* CurrentIndex(QimStream& stream)
{
    int32_t start = stream.Tell();
    stream.Seek(0, 2);
    int32_t size = stream.Tell();
    SectionIndex* index = stream.index;
    if (index == nullptr || index->file != stream.input || index->size != size) {
        delete index;
        stream.index = nullptr;
        index = new (std::nothrow) SectionIndex;
        if (index != nullptr) {
            index->file = stream.input;
            index->size = size;
            try {
                index->Build(stream);
            } catch (const std::bad_alloc&) {
                delete index;
                index = nullptr;
            }
        }
        stream.index = index;
    }
    stream.Seek(start, 0);
    return index;
}

} // namespace

int32_t FindSection(StreamFile& stream, const char* name)
{
    if (name == nullptr)
        name = "";
    QimStream* qim = dynamic_cast<QimStream*>(&stream);
    SectionIndex* index = qim != nullptr && stream.input != nullptr ? CurrentIndex(*qim) : nullptr;
    if (index == nullptr)
        return ScanForSection(stream, name);

    auto named = index->byName.find(name);
    const std::vector<int32_t>* list = named == index->byName.end() ? nullptr : &named->second;
    int32_t start = stream.Tell();

    // From the start position the search reads its own lines until it meets
    // the indexed path (a position in the middle of a line reads the rest of
    // that line first); from there on the index answers.
    int32_t at = start;
    int32_t found = -1;
    char candidate[QimTokenSize];
    for (;;) {
        if (index->OnPath(at)) {
            found = index->FirstFrom(list, at);
            break;
        }
        SearchStep step = ReadSearchStep(stream, candidate);
        if (step.end)
            break;
        if (step.named && std::strcmp(candidate, name) == 0) {
            found = stream.Tell();
            break;
        }
        at = stream.Tell();
    }
    // Past the end: once through the whole file from its start.
    if (found < 0 && list != nullptr)
        found = index->markers[list->front()].after;
    if (found < 0)
        return ReportMissing(stream, name, start);
    stream.Seek(start, 0);
    return found;
}
