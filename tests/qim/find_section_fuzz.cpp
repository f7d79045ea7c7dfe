// The indexed section search against the scan, on arbitrary text: any
// difference in a result or in the position left is a fault.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/stream_file.h"
#include "qim/find_section.h"
#include "support/fuzz_file.h"

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input costs positions x names scans of the whole text.
    if (size > 2048)
        return 0;
    FuzzFile file(data, size);
    QimStream indexed;
    StreamFile plain;
    if (!file.ok() || !indexed.Open(file.name(), 0) || !plain.Open(file.name(), 0))
        return 0;

    std::vector<std::string> names = {"A", "===="};
    std::string token;
    for (size_t i = 0; i <= size && names.size() < 6; i++) {
        if (i < size && !std::isspace(data[i])) {
            token.push_back(char(data[i]));
            continue;
        }
        if (!token.empty() && token.size() < 256)
            names.push_back(token);
        token.clear();
    }
    // Every position of a short text; for a longer one a spread, plus the
    // positions just after tokens, where readers stand.
    std::vector<int32_t> positions;
    if (size <= 64) {
        for (size_t p = 0; p <= size; p++)
            positions.push_back(int32_t(p));
    } else {
        for (size_t k = 0; k <= 32; k++)
            positions.push_back(int32_t(k * size / 32));
        for (size_t p = 1; p < size && positions.size() < 64; p++)
            if (std::isspace(data[p]) && !std::isspace(data[p - 1]))
                positions.push_back(int32_t(p));
    }

    for (int32_t from : positions) {
        for (const std::string& name : names) {
            plain.Seek(from, 0);
            indexed.Seek(from, 0);
            int32_t a = FindSection(plain, name.c_str());
            int32_t b = FindSection(indexed, name.c_str());
            if (a != b || plain.Tell() != indexed.Tell() || indexed.Tell() != from)
                std::abort();
        }
    }
    return 0;
}
