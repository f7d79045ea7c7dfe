// The value records of a QIV file, stored and read back field by field as
// little-endian words. Records that hold references (beads, polygons, nodes,
// the script block's header) are stored by the writer and the loader
// themselves, which turn the references into offsets and back.
#pragma once
#include <cstdint>

#include "qim/bead.h"
#include "qim/dof_records.h"
#include "qim/geometry_tables.h"
#include "qim/object_data.h"

// Each Store writes the record's file bytes at out; each Load reads them at in.
void StoreVertex(uint8_t* out, const Vertex& vertex);               // 40 bytes
void LoadVertex(const uint8_t* in, Vertex& vertex);
void StoreCoordValues(uint8_t* out, const Coord& coord);            // x, y, z, flags: 16 bytes
void LoadCoordValues(const uint8_t* in, Coord& coord);
void StoreDofRecord(uint8_t* out, const DofRecord& record);         // 232 bytes
void LoadDofRecord(const uint8_t* in, DofRecord& record);
void StoreSlot(uint8_t* out, const ObjectSlot& slot);               // 48 bytes
void LoadSlot(const uint8_t* in, ObjectSlot& slot);
void StoreDynamicVertex(uint8_t* out, const DynamicVertex& entry);  // 16 bytes
void LoadDynamicVertex(const uint8_t* in, DynamicVertex& entry);
void StoreBox(uint8_t* out, const BoxRecord& box);                  // 24 bytes
void LoadBox(const uint8_t* in, BoxRecord& box);

// n words of an array of 32-bit values (the texture table, the switch list,
// the script block's arrays).
void StoreWords(uint8_t* out, const void* words, int64_t n);
void LoadWords(const uint8_t* in, void* words, int64_t n);
