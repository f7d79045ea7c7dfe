// PolySpot: writes the location of the first vertex of each chosen polygon.
#include "tools/polyextract/poly_extractor.h"
#include "common/tool_support.h"

int main(int argc, char** argv)
{
    return RunToolMain([](int n, char** v) -> int { LocationExtractorMain(n, v); }, argc, argv);
}
