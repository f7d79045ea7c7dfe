// The bead tree reader: bead lists, includes, bead records with their name
// and type keyword, child lists and sibling chains, and the error rules.
#include "qim/bead_reader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qim/bead.h"
#include "qim/bead_types.h"
#include "qim/dof_records.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"

DofRecord* DofPointerTable[MaxDofIndex + 1];
uint32_t SwitchValueTable[MaxSwitchCount];
ObjectSlot* SlotPointerTable[MaxSlotCount];
int32_t BeadErrorFlag = 0;
Bead* DroppedBeads = nullptr;

// Process-wide, so that a deeply nested tree costs little stack per level.
char BeadToken[QimTokenSize];
char BeadName[QimTokenSize];

namespace {

int64_t TokensRead = 0;   // reads of the current ReadBead
int64_t TokenLimit = 0;

void RefuseTree(const char* text)
{
    if ((BeadErrorFlag & BeadErrorTreeRefused) == 0)
        PrintMessage(text);
    BeadErrorFlag |= BeadErrorTreeRefused;
}

bool Spend()
{
    if (BeadTreeRefused())
        return false;
    if (++TokensRead > TokenLimit) {
        RefuseTree(BeadTreeTooLargeText);
        return false;
    }
    return true;
}

// The section finder has printed its message.
void SectionMissing() { BeadErrorFlag |= BeadErrorSectionMissing; }

// A bead of a subface list that is not a polygon, named by its bead name or
// its section name. The tree cannot be written, so it is refused as the
// guards refuse one: every list ends at once, and the read fails.
bool RefuseInSubfaces(const char* name)
{
    if (!BeadTreeRefused())
        PrintMessage(SubfaceNotPolygonText(name).c_str());
    BeadErrorFlag |= BeadErrorNotPolygon | BeadErrorTreeRefused;
    return false;
}

// The name of the entry's section, read again from before it, for the
// message of a bead that has no Name record.
const char* SectionName(StreamFile& text, int32_t beforeName)
{
    text.Seek(beforeName, 0);
    ReadToken(text, BeadToken);
    return BeadToken;
}

void UpperCase(char* text)
{
    for (; *text; text++)
        *text = char(std::toupper((unsigned char)*text));
}

void FreePayload(Bead* bead)
{
    switch (bead->type) {
    case BeadBsp:
        delete bead->data.plane;
        break;
    case BeadPolygon:
    case BeadBspNode:
        FreePolygon(bead->data.polygon);
        break;
    case BeadBox:
        delete bead->data.box;
        break;
    case BeadSphere:
        delete bead->data.sphere;
        break;
    case BeadMatrix:
        delete bead->data.matrix;
        break;
    default:   // an index or nothing; the converter makes no item lists or chains
        break;
    }
}

// A polygon entry fails only when its child section is missing, after it
// and its two-sided copy were entered in the polygon table; an entry fails
// after reading its child list only when the tree was refused meanwhile, and
// that list may hold polygons of the table. Both are kept for the table
// until the read ends; any other failed entry has nothing in it.
void DiscardEntry(Bead* bead)
{
    if (bead->type == BeadPolygon || bead->child != nullptr)
        DropBeads(bead);
    else
        FreeBeadTree(bead);
}

enum EntryRead { EntryDone, EntryInclude, EntryFailed };

// The record of a bead's section, after its Name keyword:
//   record := "Name" name token type data
// The type keyword's first four bytes (Box and BSP with their NUL) choose the
// reader; anything else leaves the bead a type-0 bead. kind is the keyword
// word, for the child rule. In a subface list only a polygon record is read.
bool ReadRecord(QimObject& object, Bead* bead, int32_t level, bool subfaces, uint32_t& kind)
{
    StreamFile& text = object.qimText;
    NextToken(text, BeadName);
    UpperCase(BeadName);
    NextToken(text, BeadToken);
    bool typed = NextToken(text, BeadToken) != 0;
    kind = typed ? KeyWord(BeadToken) : 0;
    if (subfaces && kind != KeyWord("Poly") && !ReadStopped())
        return RefuseInSubfaces(BeadName);
    if (!typed)
        return true;
    switch (kind) {
    case KeyWord("Grou"):
        bead->type = BeadGroup;
        return true;
    case KeyWord("Obje"):
        bead->type = BeadObject;
        return KeyWord(BeadName) == KeyWord("SLOT") ? ReadSlotBead(object, bead) : true;
    case KeyWord("Poly"):
        return ReadPolygonBead(object, bead, level);
    case KeyWord("Info"):
        return ReadInfoBead(object, level);
    case KeyWord("Degr"):
        return ReadDofBead(object, bead);
    case KeyWord("Swit"):
        return ReadSwitchBead(object, bead);
    case KeyWord("Matr"):
        return ReadMatrixBead(object, bead);
    case KeyWord("Sphe"):
        return ReadSphereBead(object, bead);
    case KeyWord("Box"):
        return ReadBoxBead(object, bead);
    case KeyWord("BSP"):
        return ReadBspBead(object, bead);
    default:
        return true;
    }
}

// One entry after its Bead keyword:
//   entry := section [ "Chil" ( "0..." | child ) ]
// The bead's section is found by name; a section that begins with Bead is an
// include, whose list becomes the rest of this one (its position in
// *include): the entry's Chil part and the rest of the outer list are never
// read. A missing child section is allowed for object and group beads.
EntryRead ReadEntry(QimObject& object, Bead* bead, int32_t level, bool subfaces, int32_t* include)
{
    StreamFile& text = object.qimText;
    int32_t beforeName = text.Tell();
    if (!NextToken(text, BeadToken))
        return EntryFailed;
    int32_t afterName = text.Tell();
    int32_t at = FindSection(text, BeadToken);
    if (at < 0) {
        SectionMissing();
        return EntryFailed;
    }
    text.Seek(at, 0);
    if (!NextToken(text, BeadToken))
        return EntryFailed;

    if (IsKeyword(BeadToken, "Bead")) {
        // The name is read and searched once more from before it, as the
        // section's own first search did.
        text.Seek(beforeName, 0);
        NextToken(text, BeadToken);
        at = FindSection(text, BeadToken);
        if (at < 0) {
            SectionMissing();
            return EntryFailed;
        }
        if (subfaces) {
            RefuseInSubfaces(BeadToken);
            return EntryFailed;
        }
        *include = at;
        return EntryInclude;
    }

    uint32_t kind = 0;
    if (IsKeyword(BeadToken, "Name")) {
        if (!ReadRecord(object, bead, level, subfaces, kind))
            return EntryFailed;
    } else if (subfaces) {
        RefuseInSubfaces(SectionName(text, beforeName));
        return EntryFailed;
    }
    if (ReadStopped())
        return EntryFailed;

    text.Seek(afterName, 0);
    if (!NextToken(text, BeadToken) || !IsKeyword(BeadToken, "Chil"))
        return EntryDone;
    if (!NextToken(text, BeadToken) || BeadToken[0] == '0')
        return EntryDone;
    int32_t afterChild = text.Tell();
    at = FindSection(text, BeadToken);
    if (at < 0) {
        if (kind == KeyWord("Obje") || kind == KeyWord("Grou"))
            return EntryDone;
        SectionMissing();
        return EntryFailed;
    }
    text.Seek(at, 0);
    bead->child = ReadBeadList(object, level + 1);
    text.Seek(afterChild, 0);
    return BeadTreeRefused() ? EntryFailed : EntryDone;
}

} // namespace

bool BeadTreeRefused() { return (BeadErrorFlag & BeadErrorTreeRefused) != 0; }

bool ReadStopped() { return QimTextError != 0 || BeadTreeRefused(); }

int32_t NextToken(StreamFile& text, char token[QimTokenSize])
{
    if (!Spend()) {
        token[0] = '\0';
        return 0;
    }
    return ReadToken(text, token);
}

int32_t NextListToken(StreamFile& text, char token[QimTokenSize])
{
    if (!Spend()) {
        token[0] = '\0';
        return 0;
    }
    return ReadListToken(text, token);
}

int32_t NextInt(StreamFile& text, int32_t& value) { return Spend() ? ReadInt(text, value) : -1; }
int32_t NextFloat(StreamFile& text, float& value) { return Spend() ? ReadFloat(text, value) : -1; }

// list := { "Bead" entry } token
// The list ends at the first token that is not Bead, which is consumed.
// Siblings and includes are followed in a loop, child and subface lists one
// level deeper: the chain is the one that a call per entry would build, but
// a long list costs no stack. An entry that fails is dropped and ends its
// list; the enclosing lists go on.
Bead* ReadBeadList(QimObject& object, int32_t level, bool subfaces)
{
    Bead* first = nullptr;
    Bead** link = &first;
    for (;;) {
        if (BeadTreeRefused())
            break;
        if (level > BeadNestingLimit) {
            RefuseTree(BeadNestingText());
            break;
        }
        if (!NextToken(object.qimText, BeadToken) || !IsKeyword(BeadToken, "Bead"))
            break;
        Bead* bead = object.NewBead();
        if (bead == nullptr) {
            PrintMessage("Can not allocate bead memory");
            break;
        }
        int32_t include = -1;
        EntryRead got = ReadEntry(object, bead, level, subfaces, &include);
        if (got == EntryFailed) {
            DiscardEntry(bead);
            break;
        }
        // A two-sided polygon brings its reversed copy as its next.
        *link = bead;
        while (*link != nullptr)
            link = &(*link)->next;
        if (got == EntryInclude) {
            object.qimText.Seek(include, 0);
            level++;
        }
    }
    return first;
}

Bead* QimObject::ReadBead()
{
    // The budget of the whole file, wherever the read starts in it.
    int32_t at = qimText.Tell();
    qimText.Seek(0, 2);
    int64_t size = qimText.Tell();
    qimText.Seek(at, 0);
    TokensRead = 0;
    TokenLimit = BeadTokenLimit(size < 0 ? 0 : size);
    ForgetColorsByIndex();
    return ReadBeadList(*this, 0);
}

void DropBeads(Bead* list)
{
    if (list == nullptr)
        return;
    Bead* last = list;
    while (last->next != nullptr)
        last = last->next;
    last->next = DroppedBeads;
    DroppedBeads = list;
}

void ClearBeadReaderState()
{
    for (DofRecord*& record : DofPointerTable)
        record = nullptr;
    for (ObjectSlot*& slot : SlotPointerTable)
        slot = nullptr;
    BeadErrorFlag = 0;
}

// A child list is rotated up until the bead has none (a polygon's subface
// list is taken as its child list first), then the bead goes and its chain
// takes its place.
void FreeBeadTree(Bead* bead)
{
    while (bead != nullptr) {
        bool polygon = bead->type == BeadPolygon || bead->type == BeadBspNode;
        if (bead->child != nullptr) {
            Bead* child = bead->child;
            bead->child = child->next;
            child->next = bead;
            bead = child;
        } else if (polygon && bead->data.polygon != nullptr && bead->data.polygon->subface != nullptr) {
            bead->child = bead->data.polygon->subface;
            bead->data.polygon->subface = nullptr;
        } else {
            Bead* next = bead->next;
            FreePayload(bead);
            delete bead;
            bead = next;
        }
    }
}

void FreeDroppedBeads()
{
    FreeBeadTree(DroppedBeads);
    DroppedBeads = nullptr;
}

void FreeBeadReaderRecords()
{
    for (DofRecord*& record : DofPointerTable) {
        delete record;
        record = nullptr;
    }
    for (ObjectSlot*& slot : SlotPointerTable) {
        delete slot;
        slot = nullptr;
    }
}
