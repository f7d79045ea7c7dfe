/*
 * Builds the two refusal messages that carry a value: the nesting limit or a bead's name.
 */
#include "qim/bead_guards.h"

#include <cstdio>

const char* BeadNestingText()
{
    // Static, so the returned pointer stays valid; it starts zero-filled, so the first call
    // formats the text and later ones reuse it.
    static char text[160];
    if (text[0] == '\0')
        std::snprintf(text, sizeof text,
                      "Bead lists nested more than %d levels deep! A bead list may include itself or name its "
                      "own ancestor.",
                      BeadNestingLimit);
    return text;
}

std::string SubfaceNotPolygonText(const char* name)
{
    // name must not be null.
    return std::string("Bead ") + name + " in a subface list is not a polygon! (A subface list holds polygon beads only)";
}
