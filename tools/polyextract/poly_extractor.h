// The two polygon extractors: one main program that reads an OpenFlight
// model into the polygon tree, chooses polygons by name and writes, per
// chosen polygon, either the location of its first vertex (PolySpot, a .LOC
// text file) or a C array of its first three vertices (PolyPoints).
#pragma once
#include <cstdint>
#include <vector>

class HandleFile;
class PolygonNameList;
struct FltBead;
struct FltRecord;

// The extension of the C source that PolyPoints writes.
constexpr const char* kCoordOutputExtension = "C";

// The names and prefix that choose polygons; one per process.
extern PolygonNameList polygonNames;

// -n prefix (empty: none) and whether a -f name file was given. With neither,
// every polygon is chosen.
void SetPolygonChoice(const char* prefix, bool nameFileGiven);

// 1 when the polygon name is chosen, else 0.
int32_t PolygonChosen(const char* name);

// The format revision of the model open on file's read handle: the value at
// byte 12 of its header record, 0 when it has none; the read position is
// back at the start of the file afterwards. 1 after a message when the
// header cannot be used (too short to hold the revision, or no memory).
int32_t FindFormatRevision(HandleFile& file, int32_t& revision);

// Reads every record from the read position on, converts it and sorts it:
// kept records are appended to kept, the last color table record is left in
// colorTable (an earlier one is given back), the others are given back.
// 1 when a record could not be read (the reader has said why), else 0.
int32_t ReadModelRecords(HandleFile& file, int32_t revision, int32_t warn, std::vector<FltRecord*>& kept,
                         FltRecord*& colorTable);

// The output walks: each chosen polygon under root, in walk order.
void PrintLocations(HandleFile& output, FltBead* root);
void PrintCoordinates(HandleFile& output, FltBead* root);

[[noreturn]] void LocationExtractorMain(int32_t argc, char** argv);
[[noreturn]] void CoordExtractorMain(int32_t argc, char** argv);
