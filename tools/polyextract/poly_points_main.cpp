// PolyPoints: writes the first three vertices of each chosen polygon as C arrays.
#include "tools/polyextract/poly_extractor.h"
#include "common/tool_support.h"

int main(int argc, char** argv)
{
    return RunToolMain([](int n, char** v) -> int { CoordExtractorMain(n, v); }, argc, argv);
}
