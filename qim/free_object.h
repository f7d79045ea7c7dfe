// Frees an object that a read made and that no QIV writer consumed: the bead
// tree with its polygons and payloads, every table that hangs from the
// header, and the header itself. The QIV writer frees the tables as it
// writes them instead; a test or a tool that only reads uses this.
#pragma once

struct ObjectData;

void FreeObjectData(ObjectData* header);
