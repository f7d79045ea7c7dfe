// Guards against bead trees that would never end (a bead list that includes
// itself, a child section that names its own ancestor) or would take for
// ever (a few sections named over and over, each entry reading them again).
// A real object nests a few dozen levels deep and reads each of its sections
// about once, so both lie far beyond any object the converter can take.
//
// The converter's bead reader and the color registrar's reduced copy of it
// share them, so that the registrar refuses exactly the trees the converter
// refuses, with the same words.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t BeadNestingLimit = 1000;   // child, subface and include levels

// The tokens and numbers that one read of a bead tree may take: 8 times as
// many as the file has bytes (a token and its separator take 2 at least),
// and 250000 more.
constexpr int64_t BeadTokenLimit(int64_t fileSize) { return 250000 + 8 * fileSize; }

// Printed once when a list lies deeper than BeadNestingLimit: "Bead lists
// nested more than 1000 levels deep! ...".
const char* BeadNestingText();

// Printed once when the read takes more than its BeadTokenLimit.
constexpr const char BeadTreeTooLargeText[] =
    "Bead tree too large to read! Its lists name their sections over and over.";

// A subface list holds polygon beads: each of its beads is written as a
// subface bead whose data is its polygon. Any other bead there (a group,
// object, slot, DOF, switch, matrix, sphere, box, BSP or Info bead, a
// section without a Name record, an include) would be written with no
// polygon, so the tree is refused as by the guards above (every list ends
// at once), before the bead's data is read:
// "Bead %s in a subface list is not a polygon! (A subface list holds polygon
// beads only)", with the upper-cased bead name, or the section name for a
// bead without a Name record.
std::string SubfaceNotPolygonText(const char* name);
