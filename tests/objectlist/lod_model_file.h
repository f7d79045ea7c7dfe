// An OpenFlight model whose levels of detail live in other files: one
// level-of-detail record per level, each followed by the external reference
// that names the level's file. make_lod_model writes such models for the
// samples; the tool chain test builds them here.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "objectlist/model_files.h"

// (switch-in distance, referenced file) of each level, in order; no levels
// gives a model that is its own single level.
using LevelRefs = std::vector<std::pair<double, std::string>>;

inline std::string LodModelFile(const LevelRefs& levels)
{
    LodModel m;
    m.Group().Push();
    for (const auto& [switchIn, file] : levels)
        m.Lod(switchIn).Push().Ref(file).Pop();
    m.Pop();
    return m.b.bytes;
}
