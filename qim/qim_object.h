// The converter object: reads one QIM file, with the color table and the
// texture list that the converter has loaded, into an ObjectData header and
// the tables that hang from it, ready for the QIV writer.
//
// It is the animation script compiler (its primary base) and the owner of
// the geometry tables (its second base), and it holds the QIM text and the
// state that the section readers share. One object is built per run and
// reads one file; the read runs its stages in a fixed order:
//
//   ReadHeaderBead       section positions, scale, flags, script, side file
//   ReadVertexSection    the vertices, into the geometry tables
//   ReadTextureSection   the texture table
//   ReadBead ...         the bead tree and the steps that reshape it
//
// Each stage reads from the QIM text at its own section position and reports
// with one message line and a non-zero result. A file that ends inside a list
// (or holds a token that is too long) stops every read of the QIM text layer
// with one message and sets QimTextError (qim/qim_text.h); the stages below
// then fail, and the driver of the read must fail the read on QimTextError.
#pragma once
#include <cstdint>

#include "animscript/script_compiler.h"
#include "qim/color_table.h"
#include "qim/find_section.h"
#include "qim/geometry_tables.h"
#include "qim/object_data.h"
#include "qim/side_files.h"

// Results of QimObject::ReadVertexSection.
enum VertexSectionResult : int32_t {
    kVertexSectionRead = 0,
    kNoVertexSection = -1,      // the header named none, or it was not found
    kVertexNotAdded = -2,       // the geometry tables refused a vertex (message printed)
    kVertexSectionCut = -3,     // the file ends before the section's ZZZZ (message printed)
};

// Results of QimObject::ReadTextureSection.
enum TextureSectionResult : int32_t {
    kTextureTableBuilt = 0,
    kNoTextureSection = 1,      // nothing set
    kTextureTableNoMemory = 2,  // after "Can not allocate memory for texture!"
    kTextureSectionCut = 3,     // the file ends before the section's ZZZZ; no table
};

class QimObject : public ScriptCompiler, public GeometryTables {
public:
    QimObject() = default;
    // Closes the QIM text if it is still open and frees the side file
    // records if a read left any; the header and its tables belong to the
    // caller.
    ~QimObject() override;

    // The largest distance from the origin to a corner of the box, in single
    // precision; the corner (min x, min y, min z) is taken first and a later
    // one wins only when it is strictly farther.
    static float BoxRadius(const float max[3], const float min[3]);

    // The color list index of a packed color: from the cache, else by a
    // binary search of the color table (a color found enters the cache).
    // A color the table lacks prints "Warning!! Can not find color 0x%x in
    // color table\n" directly (not through PrintMessage) and gives 0.
    int32_t LookupColor(uint32_t color);

    // The header section: 0 when it ended at ZZZZ; 1 when there is no
    // HeaderBead section or the file ends inside it; otherwise the result of
    // the side file reader whose entry ended it.
    int32_t ReadHeaderBead();
    // 0 read; 1 failed, after one message.
    int32_t ReadDynamicVertexFile(const char* fileName);
    int32_t ReadVertexColorPatchFile(const char* fileName);
    // Frees the side file records and sets their counts to 0.
    void FreeSideRecords();

    int32_t ReadVertexSection();
    int32_t ReadTextureSection(int32_t textureFlag);

    // Defined with the stages that follow the texture section.
    ObjectData* ReadQim(const char* fileName, ColorEntry* table, int32_t count, int32_t textureFlag);
    void InitObject();
    Bead* ReadBead();
    void BuildDofTree(Bead* root);
    void BuildObjectSlots();

    // In the order of the object's layout. The initial values are those that
    // the reset before a read gives, so that no field is ever read unset.
    VertexColorPatchRecord* patchRecords = nullptr;
    int32_t patchCount = 0;
    DynamicVertexRecord* dynamicRecords = nullptr;
    int32_t dynamicRecordCount = 0;
    QimStream qimText;                 // the QIM file, text mode
    int32_t animationResult = 0;       // CompileScript of the Anim entry; 0 without one
    int32_t bspError = 0;
    int32_t vertexSection = -1;        // stream positions of the sections; -1 when absent
    int32_t textureSection = -1;
    int32_t beadSection = -1;
    float scale = 1.0f;
    float boxMax[3] = {-1e10f, -1e10f, -1e10f};   // widened by every vertex position
    float boxMin[3] = {1e10f, 1e10f, 1e10f};
    ObjectData* header = nullptr;      // the header being filled
    ColorEntry* colorTable = nullptr;  // sorted by unsigned color
    int32_t colorCount = 0;
    ColorCache colorCache = {};        // empty when the object is made; no read resets it
};
