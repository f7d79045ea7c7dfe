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

constexpr int32_t PieceLength = LineReadSize - 1;

// A search from inside a line reads its rest itself; only a line that takes
// it more reads than this (a line longer than one read) needs the line ends.
constexpr int32_t kReadsBeforeLineEnds = 1;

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

    // Where a line ends: its "\n" (from a CR LF in text mode) and the
    // position after it.
    struct LineEnd {
        int32_t start;
        int32_t end;
    };
    // A run of at least four '=' characters: a line read that starts within
    // its first length - 3 characters reads a marker piece.
    struct MarkerRun {
        int32_t start;
        int32_t length;
    };

    FILE* file = nullptr;   // the stream and its length when the index was built
    int32_t size = -1;
    std::vector<int32_t> lines;   // ascending
    std::vector<Marker> markers;  // ascending by line
    std::unordered_map<std::string, std::vector<int32_t>> byName;   // marker numbers
    // For a search that starts off the path, inside a long line: its line
    // reads then start every 254 characters from its own start and may never
    // meet the path before the line ends, so it is moved over them by
    // arithmetic on these instead of reading them. Made by the first search
    // that reads more than one line off the path, so that files of short
    // lines never pay for them; without room for them (or for a file past
    // 2 GB) searches read their lines.
    enum { kNotMade, kMade, kUnusable } lineEndsState = kNotMade;
    std::vector<LineEnd> lineEnds;     // ascending
    std::vector<MarkerRun> markerRuns; // ascending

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

    // Moves the stream.
    void MakeLineEnds(StreamFile& stream)
    {
        bool made = false;
        try {
            made = BuildLineEnds(stream);
        } catch (const std::bad_alloc&) {
        }
        lineEndsState = made ? kMade : kUnusable;
        if (!made) {
            std::vector<LineEnd>().swap(lineEnds);
            std::vector<MarkerRun>().swap(markerRuns);
        }
    }

    // Every character but a "\n" is one byte, so positions are counted here
    // and asked of the stream only after a "\n".
    bool BuildLineEnds(StreamFile& stream)
    {
        stream.Seek(0, 0);
        int32_t at = 0;
        int32_t run = 0;
        for (int c; (c = stream.Get()) != EOF;) {
            if (at == INT32_MAX)
                return false;
            run = c == '=' ? run + 1 : 0;
            if (run == 4)
                markerRuns.push_back({at - 3, 4});
            else if (run > 4)
                markerRuns.back().length = run;
            if (c == '\n') {
                int32_t end = stream.Tell();
                if (end < 0)
                    return false;
                lineEnds.push_back({at, end});
                at = end;
            } else {
                at++;
            }
        }
        return true;
    }

    // What a search that reads its own lines from position at meets before
    // its line ends: the first of those line reads that is a marker piece
    // (result kMarker, its position in piece), else the line end (kLineEnd,
    // piece is where the next line starts), else the end of the file (kEnd).
    enum Stop { kMarker, kLineEnd, kEnd };
    Stop NextStop(int32_t at, int32_t& piece) const
    {
        auto lineEnd = std::lower_bound(lineEnds.begin(), lineEnds.end(), at,
                                        [](const LineEnd& e, int32_t pos) { return e.end <= pos; });
        bool ended = lineEnd != lineEnds.end();
        int32_t stop = ended ? lineEnd->start : size;
        auto run = std::lower_bound(markerRuns.begin(), markerRuns.end(), at, [](const MarkerRun& r, int32_t pos) {
            return r.start + r.length - 4 < pos;
        });
        for (; run != markerRuns.end() && run->start < stop; ++run) {
            int32_t first = std::max(run->start, at);
            int32_t behind = (first - at) % PieceLength;
            int32_t q = behind == 0 ? first : first + (PieceLength - behind);
            if (q > run->start + run->length - 4)
                continue;
            // Read there, a piece that meets the end of the file ends the
            // search as every later one would.
            piece = q;
            return kMarker;
        }
        if (!ended)
            return kEnd;
        piece = lineEnd->end;
        return kLineEnd;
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
    int32_t readsOffPath = 0;
    char candidate[QimTokenSize];
    for (;;) {
        if (index->OnPath(at)) {
            found = index->FirstFrom(list, at);
            break;
        }
        if (index->lineEndsState == SectionIndex::kNotMade && ++readsOffPath > kReadsBeforeLineEnds)
            index->MakeLineEnds(stream);
        int32_t piece = at;
        if (index->lineEndsState == SectionIndex::kMade) {
            SectionIndex::Stop stop = index->NextStop(at, piece);
            if (stop == SectionIndex::kEnd)
                break;
            if (stop == SectionIndex::kLineEnd) {
                at = piece;
                continue;
            }
        }
        stream.Seek(piece, 0);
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
