// Writes an OpenFlight model with levels of detail:
//     make_lod_model FILE [SWITCHIN REFERENCE]...
// one level per pair, its switch-in distance and the file it refers to.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "objectlist/lod_model_file.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::printf("Usage: make_lod_model file [switchin reference]...\n");
        return 1;
    }
    LevelRefs levels;
    for (int i = 2; i + 1 < argc; i += 2) {
        char* end = nullptr;
        double switchIn = std::strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0') {
            std::printf("Switch-in distance %s is not a number\n", argv[i]);
            return 1;
        }
        // The reference's path field holds 200 bytes.
        if (std::strlen(argv[i + 1]) >= 200) {
            std::printf("Reference %s is too long\n", argv[i + 1]);
            return 1;
        }
        levels.emplace_back(switchIn, argv[i + 1]);
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << LodModelFile(levels);
    if (!out.flush()) {
        std::printf("Can not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
