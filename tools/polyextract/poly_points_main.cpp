// PolyPoints: writes the first three vertices of each chosen polygon as C arrays.
#include "tools/polyextract/poly_extractor.h"

int main(int argc, char** argv) { CoordExtractorMain(argc, argv); }
