// Writes the sample OpenFlight model: make_flt_sample FILE
#include <cstdio>
#include <fstream>

#include "flt/sample_model.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("Usage: make_flt_sample file\n");
        return 1;
    }
    std::ofstream(argv[1], std::ios::binary) << SampleModel();
    return 0;
}
