// The beads that are not polygons: DOF, switch and slot beads, named by the
// number in the bead's name and kept in the three reader tables, and the
// matrix, sphere, box and BSP beads with their records.
#include <cmath>
#include <cstdint>
#include <string>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/bead_types.h"
#include "qim/dof_records.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"

namespace {

// The number that follows a name's prefix, as a "%d" read takes it: an
// optional sign and digits, anything after them ignored; beyond the int32
// range the nearest limit. False when no digit follows.
bool NameNumber(const char* text, int32_t& n)
{
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    if (*text < '0' || *text > '9')
        return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        if ((value = value * 10 + (*text - '0')) > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    value = negative ? -value : value;
    n = value > INT32_MAX ? INT32_MAX : int32_t(value);
    return true;
}

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix; text++, prefix++)
        if (*text != *prefix)
            return false;
    return true;
}

bool Fail(const char* message)
{
    PrintMessage(message);
    return false;
}

void ReadFloats(StreamFile& text, float* values, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        NextFloat(text, values[i]);
}

void DropToken(StreamFile& text) { NextToken(text, BeadToken); }

// The first box or sphere bead read while the radius is still 0 (or -0.0)
// sets the object's box and radius.
void SetBoundsOnce(QimObject& object, const float min[3], const float max[3], float radius)
{
    ObjectData* header = object.header;
    if (ReadStopped() || header->radius != 0.0f)
        return;
    for (int axis = 0; axis < 3; axis++) {
        header->boxMin[axis] = min[axis];
        header->boxMax[axis] = max[axis];
    }
    header->radius = radius;
}

// --- the DOF local frame ---------------------------------------------------------

// Every component is held as float32; each difference, cross product
// component and length is computed in double and rounded to float32.
struct Vector3 {
    float x, y, z;
};

Vector3 Difference(const float p[3], const float o[3])
{
    return {float(double(p[0]) - o[0]), float(double(p[1]) - o[1]), float(double(p[2]) - o[2])};
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}

// A zero vector stays zero.
Vector3 Unit(const Vector3& v)
{
    float length = float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    if (length == 0.0f)
        return v;
    double r = 1.0 / length;
    return {float(v.x * r), float(v.y * r), float(v.z * r)};
}

// a, the local x axis, toward A; c, the local z axis, normal to the plane of
// A and B; e, the local y axis. Each frame row is one axis (z, x, y) with
// its components in the order z, x, y.
void SetDofFrame(DofRecord& record, const float pointA[3], const float pointB[3])
{
    Vector3 a = Unit(Difference(pointA, record.origin));
    Vector3 b = Unit(Difference(pointB, record.origin));
    Vector3 c = Unit(Cross(a, b));
    Vector3 e = Unit(Cross(c, a));
    const float frame[9] = {c.z, c.x, c.y, a.z, a.x, a.y, e.z, e.x, e.y};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) {
        record.frame[i] = frame[i];
        if (frame[i] != identity[i])   // -0.0 counts as 0
            record.flags = DofFrameNotIdentity;
    }
}

void SetIdentity(float matrix[9])
{
    for (int i = 0; i < 9; i++)
        matrix[i] = i % 4 == 0 ? 1.0f : 0.0f;
}

// The DOF keywords, compared whole; where their values go (null: dropped).
struct DofKeyword {
    const char* name;
    int32_t floats;
    int32_t ints;
    int32_t target;   // 0 dropped, 1 origin, 2 point A, 3 point B
};

const DofKeyword DofKeywords[] = {
    {"Origin", 3, 0, 1},       {"PointXAxis", 3, 0, 2},   {"PointXYPlane", 3, 0, 3}, {"Yaw", 4, 0, 0},
    {"Pitch", 4, 0, 0},        {"Roll", 4, 0, 0},         {"Scale", 4, 0, 0},        {"XTranslation", 4, 0, 0},
    {"YTranslation", 4, 0, 0}, {"ZTranslation", 4, 0, 0}, {"XAxis", 3, 0, 0},        {"YAxis", 3, 0, 0},
    {"ZAxis", 3, 0, 0},        {"AxisRotation", 0, 3, 0},
};

// dof := { keyword values | token } "ZZZZ"
void ReadDofKeywords(StreamFile& text, DofRecord& record, float pointA[3], float pointB[3])
{
    float dropped[4] = {0, 0, 0, 0};
    int32_t droppedInts[3] = {0, 0, 0};
    while (NextListToken(text, BeadToken)) {
        for (const DofKeyword& keyword : DofKeywords) {
            if (!IsWholeToken(BeadToken, keyword.name))
                continue;
            float* values = keyword.target == 1 ? record.origin
                            : keyword.target == 2 ? pointA
                            : keyword.target == 3 ? pointB
                                                  : dropped;
            ReadFloats(text, values, keyword.floats);
            for (int32_t i = 0; i < keyword.ints; i++)
                NextInt(text, droppedInts[i]);
            break;
        }
    }
}

} // namespace

// Named DOFn or Dn, n from 1 to 100, each number used by one DOF bead only:
// a second bead with the same number would make the DOF tree loop.
bool ReadDofBead(QimObject& object, Bead* bead)
{
    const char* number = StartsWith(BeadName, "DOF") ? BeadName + 3 : BeadName[0] == 'D' ? BeadName + 1 : nullptr;
    if (number == nullptr)
        return Fail("Wrong DOF name! (Must be DOFn where n is number from 1 to max)");
    int32_t n = 0;
    if (!NameNumber(number, n) || n < 1)
        return Fail("Wrong DOF index! (Index must be a number from 1 to max)");
    if (n > MaxDofIndex)
        return Fail("Total DOF beads exceed the maximum allowed");
    if (DofPointerTable[n] != nullptr) {
        std::string text = "DOF index " + std::to_string(n) + " is used by two DOF beads! (Each DOF must have its own number)";
        return Fail(text.c_str());
    }
    DofRecord* record = NewRecord<DofRecord>();
    if (record == nullptr)
        return Fail("Can not allocate Degree of Freedom memory");
    if (n > object.header->dofCount)
        object.header->dofCount = n;
    DofPointerTable[n] = record;

    record->index = n;
    record->flags = 0;
    SetIdentity(record->matrixA);
    SetIdentity(record->matrixB);
    float pointA[3] = {0, 0, 0};
    float pointB[3] = {0, 0, 0};
    ReadDofKeywords(object.qimText, *record, pointA, pointB);
    SetDofFrame(*record, pointA, pointB);
    bead->type = BeadDof;
    bead->data.index = n;
    return true;
}

// swit := token token token value
// Named SWn; names SW1ssxx (n of 10000 or more) denote switch ss.
bool ReadSwitchBead(QimObject& object, Bead* bead)
{
    if (!StartsWith(BeadName, "SW"))
        return Fail("Wrong Switch name! (Must be SWn where n is number from 1 to max)");
    const char* wrongIndex = "Wrong Switch index! (Index must be a number from 1 to max)";
    int32_t n = 0;
    if (!NameNumber(BeadName + 2, n) || n < 1)
        return Fail(wrongIndex);
    if (n >= 10000) {
        n = (n - 10000) / 100;
        if (n < 1)
            return Fail(wrongIndex);
    }
    if (n > MaxSwitchCount)
        return Fail("Total switch exceed maximum allowed!");
    for (int i = 0; i < 4; i++)
        if (!NextToken(object.qimText, BeadToken))
            return false;
    uint32_t value = uint32_t(ParseNumber(BeadToken));
    if (n > object.header->switchCount)
        object.header->switchCount = n;
    SwitchValueTable[n - 1] = value;
    bead->type = BeadSwitch;
    bead->data.index = n - 1;
    return true;
}

// An object bead named SLOTn, n from 1 to 100; its child list holds the
// slot's marker polygon. A repeated number takes the entry over.
bool ReadSlotBead(QimObject& object, Bead* bead)
{
    int32_t n = 0;
    if (!NameNumber(BeadName + 4, n) || n < 1)
        return Fail("Wrong Slot index! (Index must be a number from 1 to max)");
    if (n > MaxSlotCount)
        return Fail("Total Slot beads exceed the maximum allowed");
    ObjectSlot* slot = NewRecord<ObjectSlot>();
    if (slot == nullptr)
        return Fail("Can not allocate bead slot memory");
    if (n > object.header->slotCount)
        object.header->slotCount = n;
    delete SlotPointerTable[n - 1];
    SlotPointerTable[n - 1] = slot;
    bead->type = BeadSlot;
    bead->data.index = n - 1;
    return true;
}

// matr := token m00 m01 m02 m03 m10 ... m33; the upper-left 3 x 3 is kept.
bool ReadMatrixBead(QimObject& object, Bead* bead)
{
    DropToken(object.qimText);
    MatrixRecord* matrix = NewRecord<MatrixRecord>();
    if (matrix == nullptr)
        return Fail("Can not allocate matrix memory");
    bead->type = BeadMatrix;
    bead->data.matrix = matrix;
    float values[16] = {};
    ReadFloats(object.qimText, values, 16);
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            matrix->m[row * 3 + column] = values[row * 4 + column];
    return true;
}

// sphe := token radius
bool ReadSphereBead(QimObject& object, Bead* bead)
{
    SphereRecord* sphere = NewRecord<SphereRecord>();
    if (sphere == nullptr)
        return Fail("Can not allocate Bounding Sphere memory");
    bead->type = BeadSphere;
    bead->data.sphere = sphere;
    DropToken(object.qimText);
    NextFloat(object.qimText, sphere->radius);
    float r = sphere->radius;
    const float min[3] = {-r, -r, -r}, max[3] = {r, r, r};
    SetBoundsOnce(object, min, max, r);
    return true;
}

// box := token min-x min-y min-z token max-x max-y max-z
bool ReadBoxBead(QimObject& object, Bead* bead)
{
    BoxRecord* box = NewRecord<BoxRecord>();
    if (box == nullptr)
        return Fail("Can not allocate Bounding Box memory");
    bead->type = BeadBox;
    bead->data.box = box;
    DropToken(object.qimText);
    ReadFloats(object.qimText, box->min, 3);
    DropToken(object.qimText);
    ReadFloats(object.qimText, box->max, 3);
    SetBoundsOnce(object, box->min, box->max, QimObject::BoxRadius(box->max, box->min));
    return true;
}

// bsp := token a b c d
bool ReadBspBead(QimObject& object, Bead* bead)
{
    DropToken(object.qimText);
    BspPlane* plane = NewRecord<BspPlane>();
    if (plane == nullptr)
        return Fail("Can not allocate BSP memory");
    bead->type = BeadBsp;
    bead->data.plane = plane;
    NextFloat(object.qimText, plane->a);
    NextFloat(object.qimText, plane->b);
    NextFloat(object.qimText, plane->c);
    NextFloat(object.qimText, plane->d);
    return true;
}
