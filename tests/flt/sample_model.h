// The small OpenFlight model of samples/flt/: one of each record the tool
// chain reads, old layouts (revision 1500). Tests build it from here and
// make_flt_sample writes it; a test checks that the two agree.
#pragma once
#include <string>

#include "flt/flt_builder.h"

// Writes what the vertex kinds share: the head, 3 at byte 4, the flags at byte 6 and three doubles
// from byte 8 to 31. Normals and texture coordinates go in from byte 32, so the caller adds them
// before it starts the next record.
inline void SampleVertex(FltBuilder& b, int opcode, int length, double x, double y, double z, unsigned flags)
{
    b.Record(opcode, length).U16(4, 3).U16(6, flags).F64(8, x).F64(16, y).F64(24, z);
}

inline std::string SampleModel()
{
    FltBuilder b;
    b.Record(1, 260).Text(4, "db").U32(12, 1500).U32(16, 3).Text(20, "Sat Dec 19 12:00:00 2025").U8(62, 1);
    b.Record(32, 2180);
    // The 512 entries fill bytes 132 to 2179, the rest of the record. From i = 255 the product
    // reaches into the top byte, which the OR holds at FF.
    for (int i = 0; i < 512; i++)
        b.U32(132 + 4 * i, 0xFF000000u | unsigned(i * 0x010203));
    b.Record(64, 216).Text(4, "textures/wall.rgb").U32(204, 7).U32(208, 16).U32(212, 32);

    // The vertex palette: offsets 8, 48, 96 and 152 within it.
    b.Record(67, 8).U32(4, 8 + 40 + 48 + 56 + 48);
    // Vertex lists name vertices by byte offset, so another order or length here also changes the
    // lists and the palette size.
    SampleVertex(b, 68, 40, 0, 0, 0, 0x1000);
    SampleVertex(b, 69, 48, 1, 0, 0, 0x1000);
    b.F32(32, 0).F32(36, 0).F32(40, 1);
    SampleVertex(b, 70, 56, 1, 1, 0, 0x2000);
    b.F32(32, 0).F32(36, 0).F32(40, 1).F32(44, 1).F32(48, 1);
    SampleVertex(b, 71, 48, 0, 1, 0, 0x0084);
    b.F32(32, 0).F32(36, 1);

    b.Record(10, 4);
    b.Record(2, 32).Text(4, "g1");
    // The 16 letters fill bytes 4 to 19, leaving no room for a terminator.
    b.Record(33, 20).Text(4, "sample_group_one");
    b.Record(10, 4);
    b.Record(4, 28).Text(4, "o1");
    b.Record(49, 68);
    // Entries 0, 5, 10 and 15 are the diagonal, which gives an identity matrix.
    for (int i = 0; i < 16; i++)
        b.F32(4 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    b.Record(74, 56).F64(8, 0).F64(16, 0).F64(24, 0).F64(32, 1).F64(40, 1).F64(48, 0);
    b.Record(10, 4);
    b.Record(5, 64).Text(4, "p1").U16(20, 12).U16(22, 0xFFFF).U16(26, 0xFFFF).U16(28, 0);
    b.U32(56, 0xFF8040C0u).U32(60, 0xFF000000u);
    b.Record(10, 4);
    b.Record(72, 20).U32(4, 8).U32(8, 48).U32(12, 96).U32(16, 152);
    b.Record(11, 4);
    // Opcodes 19 and 20 bracket p2 as a subface, apart from the push and pop pairs of opcodes 10
    // and 11.
    b.Record(19, 4);
    b.Record(5, 64).Text(4, "p2").U16(20, 3).U16(28, 0xFFFF).U8(25, 2);
    b.Record(10, 4);
    b.Record(72, 16).U32(4, 8).U32(8, 48).U32(12, 96);
    b.Record(11, 4);
    b.Record(20, 4);
    b.Record(11, 4);
    b.Record(11, 4);

    b.Record(2, 32).Text(4, "g2");
    b.Record(10, 4);
    b.Record(55, 48).Text(4, "bsp1").F64(16, 0).F64(24, 0).F64(32, 1).F64(40, -2.5);
    b.Record(78, 56).F64(32, 1).F64(40, 2).F64(48, 3);
    b.Record(80, 48).U32(4, 90).F64(8, 1).F32(32, 0).F32(36, 0).F32(40, 1).F32(44, 90);
    b.Record(82, 152).U32(4, 1).F64(8, 1).F64(32, 2).F64(128, 3);
    b.Record(96, 28).Text(4, "sw1").U32(12, 0).U32(16, 1).U32(20, 2).U32(24, 3);
    b.Record(14, 376).Text(4, "dof1");
    b.Record(63, 212).Text(4, "models/parts/wheel.flt");
    b.Record(31, 16).Text(4, "a comment");
    b.Record(11, 4);
    b.Record(11, 4);
    return b.bytes;
}
