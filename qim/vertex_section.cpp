// The vertex section: every vertex of the object, in the order in which the
// polygons refer to them.
#include "qim/color_list.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"

namespace {

// The number of vertices: the tokens exactly equal to VertexNum up to the
// end token, or -1 when the file ends first.
int32_t CountVertices(StreamFile& text)
{
    char token[QimTokenSize];
    int32_t count = 0;
    while (ReadListToken(text, token))
        if (IsWholeToken(token, "VertexNum") && count < INT32_MAX)
            count++;
    return QimTextError != 0 ? -1 : count;
}

void ReadFloats(StreamFile& text, float* values, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        ReadFloat(text, values[i]);
}

} // namespace

// section := name { vertex } "ZZZZ"
// vertex  := ["Vert" int] ["Coor" x y z] ["Norm" x y z] ["Text" u v] ["Colo" r g b a]
int32_t QimObject::ReadVertexSection()
{
    if (vertexSection < 0)
        return kNoVertexSection;
    qimText.Seek(vertexSection, 0);
    int32_t n = CountVertices(qimText);
    if (n < 0)
        return kVertexSectionCut;
    header->vertexCount = n;

    qimText.Seek(vertexSection, 0);
    char token[QimTokenSize];
    ReadToken(qimText, token);
    // Every value but the flags carries over from the vertex before; the
    // first vertex of the section starts from zero.
    Vertex vertex{};
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool anyNormal = false, anyUv = false, anyColor = false;
    // The fields of a vertex are taken in this fixed order, each at most
    // once; a field out of order ends the vertex and begins the next one, and
    // a token that is no field is never consumed.
    for (int32_t k = 0; k < n; k++) {
        uint32_t flags = 0;
        if (IsKeyword(token, "Vert")) {
            int32_t ignored = 0;
            ReadInt(qimText, ignored);
            ReadToken(qimText, token);
        }
        if (IsKeyword(token, "Coor")) {
            ReadFloats(qimText, xyz, 3);
            ReadToken(qimText, token);
            if (scale != 1.0f)
                for (float& c : xyz)
                    c *= scale;
            for (int axis = 0; axis < 3; axis++) {
                if (boxMax[axis] < xyz[axis])
                    boxMax[axis] = xyz[axis];
                if (boxMin[axis] > xyz[axis])
                    boxMin[axis] = xyz[axis];
            }
        }
        if (IsKeyword(token, "Norm")) {
            ReadFloats(qimText, vertex.normal, 3);
            ReadToken(qimText, token);
            flags |= VertexHasNormal;
            anyNormal = true;
        }
        if (IsKeyword(token, "Text")) {
            ReadFloat(qimText, vertex.u);
            ReadFloat(qimText, vertex.v);
            ReadToken(qimText, token);
            flags |= VertexHasUv;
            anyUv = true;
        }
        if (IsKeyword(token, "Colo")) {
            ReadFloats(qimText, color, 4);
            ReadToken(qimText, token);
            flags |= VertexHasColor;
            anyColor = true;
            vertex.colorIndex = LookupColor(PackFloatColor(color[0], color[1], color[2], color[3]));
        }
        vertex.flags = flags;
        vertex.coordIndex = 0;
        vertex.reserved[0] = vertex.reserved[1] = 0;
        if (AddVertex(vertex, xyz, flags, nullptr) < 0)
            return kVertexNotAdded;
    }
    if (QimTextError != 0)
        return kVertexSectionCut;
    if (!anyNormal)
        header->flags |= ObjectNoNormals;
    if (!anyUv)
        header->flags |= ObjectNoUv;
    if (!anyColor)
        header->flags |= ObjectNoColors;
    return kVertexSectionRead;
}
