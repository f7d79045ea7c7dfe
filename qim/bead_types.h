// Inside the bead tree reader: the buffers that its parts share and the
// readers of the single bead types, which QimObject::ReadBead calls after a
// bead's type keyword. Not for use outside the reader.
//
// Each type reader reads its data from the bead's section and either fills
// the bead's type and data and gives true, or prints its message and gives
// false: the bead then fails (its list ends before it, the read goes on).
// A type reader that fails has freed whatever it made for the bead.
#pragma once
#include <cstdint>

#include "qim/qim_text.h"

class QimObject;
class StreamFile;
struct Bead;

// The last token read, and the upper-cased name of the bead whose record is
// being read (the DOF, switch and slot rules and the side file records test
// it).
extern char BeadToken[QimTokenSize];
extern char BeadName[QimTokenSize];

// The reads of the QIM text layer (qim/qim_text.h), each charged to the
// read's token budget: once the budget is spent the tree is refused and
// every read reports the end, as after a stop of the text layer.
int32_t NextToken(StreamFile& text, char token[QimTokenSize]);
int32_t NextListToken(StreamFile& text, char token[QimTokenSize]);
int32_t NextInt(StreamFile& text, int32_t& value);
int32_t NextFloat(StreamFile& text, float& value);

// True once the text layer stopped or the tree was refused: the entry being
// read fails, and every list ends.
bool ReadStopped();

// A bead list at the stream position, level lists deep (child, subface and
// include levels). The first bead of the list, or null. In a subface list
// (subfaces true) a bead that is not a polygon refuses the tree and sets
// BeadErrorNotPolygon.
Bead* ReadBeadList(QimObject& object, int32_t level, bool subfaces = false);

// True once a guard has refused the tree: every list then ends at once.
bool BeadTreeRefused();

// Hands a list that leaves the tree over to DroppedBeads.
void DropBeads(Bead* list);

// Type keyword Poly and Info (the polygon attributes). The color table is
// indexed anew for each ReadBead, after ForgetColorsByIndex.
void ForgetColorsByIndex();
bool ReadPolygonBead(QimObject& object, Bead* bead, int32_t level);
bool ReadInfoBead(QimObject& object, int32_t level);

// Degr, Swit, Obje named SLOTn, Matr, Sphe, Box and BSP.
bool ReadDofBead(QimObject& object, Bead* bead);
bool ReadSwitchBead(QimObject& object, Bead* bead);
bool ReadSlotBead(QimObject& object, Bead* bead);
bool ReadMatrixBead(QimObject& object, Bead* bead);
bool ReadSphereBead(QimObject& object, Bead* bead);
bool ReadBoxBead(QimObject& object, Bead* bead);
bool ReadBspBead(QimObject& object, Bead* bead);
