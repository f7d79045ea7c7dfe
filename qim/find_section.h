// The QIM section finder.
//
// A section starts after a marker line (its first four characters "====");
// its name is the first token after that line. A search runs from the current
// position to the end of the file and then once through the whole file from
// its start; the first match in that order wins, and the stream position is
// the same afterwards as before.
//
// Scanning the file once per section makes reading a large object quadratic,
// so a QimStream keeps an index of the marker lines, built at its first
// search, from which every later search is answered with the same result the
// scan would give. On any other StreamFile the search scans.
#pragma once
#include <cstdint>
#include <cstdio>

#include "common/stream_file.h"

class SectionIndex;

// The stream that the QIM readers read their text through. Opening or
// closing it drops its index; the index is also rebuilt when the stream was
// reopened through the StreamFile interface behind its back.
class QimStream : public StreamFile {
public:
    QimStream() = default;
    ~QimStream() override;

    FILE* Open(const char* name, int32_t binary);
    int32_t Close(int32_t which);

    SectionIndex* index = nullptr;   // owned; null until the first search
};

// The byte position just after the name token of the section called name, or
// -1 after "Unexpected end of file! Can not find '%s'!" when there is none.
int32_t FindSection(StreamFile& stream, const char* name);

// The search by scanning, line by line, with the same results. FindSection
// uses it for a plain StreamFile.
int32_t ScanForSection(StreamFile& stream, const char* name);
