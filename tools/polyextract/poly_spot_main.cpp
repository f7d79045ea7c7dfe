// PolySpot: writes the location of the first vertex of each chosen polygon.
#include "tools/polyextract/poly_extractor.h"

int main(int argc, char** argv) { LocationExtractorMain(argc, argv); }
