// Generated QIM-like text for the section finder's tests and benchmark: many
// sections, names used more than once, and the lines that make a search
// depend on where it starts (lines longer than a line read, marker text in
// the middle of long lines, blank lines between a marker and its name).
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct SectionText {
    std::string text;
    std::vector<std::string> names;       // every name used, once each
    std::vector<int32_t> readPositions;   // positions a reader would search from
};

inline SectionText GenerateSectionText(int count, uint32_t seed, bool tricky)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    SectionText out;
    std::string& t = out.text;
    int distinct = count > 10 ? count - count / 10 : count;   // one name in ten repeats
    for (int i = 0; i < distinct; i++)
        out.names.push_back("SECT" + std::to_string(i));
    for (int i = 0; i < count; i++) {
        t += std::string(4 + pick(20), '=') + "\n";
        if (tricky && pick(8) == 0)
            t += std::string(1 + pick(3), '\n');
        const std::string& name = out.names[i < distinct ? i : pick(distinct)];
        t += name;
        out.readPositions.push_back(int32_t(t.size()));
        t += "\nBead " + out.names[pick(distinct)] + " Chil 0\n";
        if (tricky && pick(6) == 0) {
            // A long line with marker text at a random place in it.
            std::string line(254 + pick(600), 'x');
            int at = pick(int(line.size()) - 8);
            line.replace(size_t(at), 4, "====");
            if (pick(2) == 0)
                line.replace(size_t(at) + 4, 1, " ");
            t += line + " " + out.names[pick(distinct)] + "\n";
            out.readPositions.push_back(int32_t(t.size()) - 1 - int32_t(line.size()) / 2);
        }
        if (tricky && pick(10) == 0)
            t += "=== " + out.names[pick(distinct)] + "\n";
        t += "Name X x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ\n";
        out.readPositions.push_back(int32_t(t.size()) - 5);
    }
    return out;
}
