// The exported rendering calls: each builds its message in its own storage
// and hands it to ZELMessage. Fields a message does not set are left as the
// storage holds them.
#include <cstring>

#include "runtime/drivers.h"
#include "runtime/messages.h"
#include "runtime/zelcore.h"

namespace {

// Fills the head last and passes the same size and context to ZELMessage beside the message. The
// caller gives the size because it is not always sizeof m: some messages count data beyond their
// storage, others leave out trailing fields.
template <typename Message>
int32_t Send(Message& m, uint32_t type, uint32_t size, uint32_t context)
{
    m.head = {type, size, context};
    return ZELMessage(context, size, &m, 0, nullptr);
}

// Drops the high half without any range check: 0x12345 becomes 0x2345.
uint16_t Low16(uint32_t value)
{
    return static_cast<uint16_t>(value & 0xFFFF);
}

// Keeps the low 32 bits of the pointer, which is the whole pointer in the 32-bit build.
uint32_t Address(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// The words come as pointers so that a caller can tell "send zero" from "leave unset": null skips
// the word. A size of 28 ends after word18, so word1C counts only when the size is 32.
int32_t SendCommand(uint32_t context, uint32_t size, uint32_t command, const uint32_t* w10,
                    const uint32_t* w14, const uint32_t* w18, const uint32_t* w1C)
{
    MsgCommand m;
    m.command = command;
    if (w10)
        m.word10 = *w10;
    if (w14)
        m.word14 = *w14;
    if (w18)
        m.word18 = *w18;
    if (w1C)
        m.word1C = *w1C;
    return Send(m, kMsgCommand, size, context);
}

// Gives SendCommand an address to read when a word must really be zero, where null would leave it
// unwritten.
const uint32_t kZero = 0;

}  // namespace

int32_t ZELCreateRC(int32_t deviceIndex)
{
    MsgCreateRC m;
    m.deviceIndex = static_cast<uint32_t>(deviceIndex);
    // 28 rather than sizeof m, which is 32: the size stops before area, which is not filled here.
    return Send(m, kMsgCreateRC, 28, 0);
}

// The answer of ZELMessage is dropped, so the caller gets 0 even when the delete fails.
int32_t ZELDeleteRC(uint32_t context)
{
    MsgDeleteRC m;
    Send(m, kMsgDeleteRC, sizeof m, context);
    return 0;
}

int32_t ZELGetState(uint32_t context, uint32_t a2)
{
    MsgGetState m;
    m.a2 = a2;
    return Send(m, kMsgGetState, sizeof m, context);
}

int32_t ZELNewTexture(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    MsgNewTexture m;
    m.a2 = Low16(a2);
    m.a3 = Low16(a3);
    m.a4 = Low16(a4);
    m.a5 = Low16(a5);
    return Send(m, kMsgNewTexture, sizeof m, context);
}

int32_t ZELLoadTexture(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                       uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9)
{
    MsgLoadTexture m;
    m.a2 = Low16(a2);
    m.a3 = Low16(a3);
    m.a4 = Low16(a4);
    m.a5 = Low16(a5);
    m.a6 = Low16(a6);
    m.a7 = a7;
    m.a8 = a8;
    m.a9 = a9;
    // The size word also counts the texels, which the message does not carry.
    uint32_t size = 36 + static_cast<uint32_t>(m.a2 / 8) * m.a4 * m.a5;
    // With a2 = 16 and a4 = a5 = 64 the size is 36 + 2 * 64 * 64 = 8228. The division comes first,
    // so an a2 below 8 adds nothing. The answer is dropped and the caller gets 1 regardless.
    Send(m, kMsgLoadTexture, size, context);
    return 1;
}

int32_t ZELFreeTexture(uint32_t context, uint32_t a2)
{
    MsgFreeTexture m;
    m.value = a2;
    return Send(m, kMsgFreeTexture, sizeof m, context);
}

int32_t ZELBitmap(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                  uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10)
{
    MsgBitmap m;
    m.a2 = Low16(a2);
    m.a3 = Low16(a3);
    m.a4 = Low16(a4);
    m.a5 = Low16(a5);
    m.a6 = Low16(a6);
    m.zero16 = 0;
    m.a8 = Low16(a8);
    m.a9 = Low16(a9);
    // Both factors are read as signed 16-bit values, so a7 = 0xFFFF with a5 = 64 gives -64. The
    // unsigned addition below then wraps and moves the address back by 64 bytes. a7 itself is not
    // sent.
    int32_t offset = static_cast<int16_t>(Low16(a7)) * static_cast<int16_t>(Low16(a5));
    m.address = a10 + static_cast<uint32_t>(offset);
    return Send(m, kMsgBitmap, sizeof m, context);
}

int32_t ZELNewTexturePalette(uint32_t context, uint32_t a2, uint32_t a3)
{
    MsgNewTexturePalette m;
    m.zero0C = 0;
    m.a2 = Low16(a2);
    m.zero10 = 0;
    m.a3 = Low16(a3);
    m.zero14 = 0;
    m.zero18 = 0;
    return Send(m, kMsgNewTexturePalette, sizeof m, context);
}

int32_t ZELLoadTexturePalette(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                              uint32_t a6, uint32_t a7)
{
    MsgLoadTexturePalette m;
    m.a3 = Low16(a3);
    m.a4 = Low16(a4);
    m.a5 = Low16(a5);
    m.a6 = Low16(a6);
    m.a2 = a2;
    m.zero18 = 0;
    m.a7 = a7;
    // The size adds four bytes for each a6 to the 32-byte message, though m holds no such data. It
    // uses the truncated a6, so the size and the field agree: 256 gives 32 + 1024 = 1056.
    return Send(m, kMsgLoadTexturePalette, 32 + 4u * m.a6, context);
}

int32_t ZELFreeTexturePalette(uint32_t context, uint32_t a2)
{
    MsgFreeTexturePalette m;
    m.value = a2;
    return Send(m, kMsgFreeTexturePalette, sizeof m, context);
}

int32_t ZELAttachTexturePalette(uint32_t context, uint32_t a2, uint32_t a3)
{
    MsgAttachTexturePalette m;
    m.zero0C = m.zero0E = m.zero10 = m.zero12 = 0;
    m.a3 = a3;
    m.a2 = a2;
    return Send(m, kMsgAttachTexturePalette, sizeof m, context);
}

int32_t ZELStoreStateID(uint32_t context)
{
    MsgStoreStateID m;
    return Send(m, kMsgStoreStateID, sizeof m, context);
}

int32_t ZELGetStateID(uint32_t context)
{
    MsgGetStateID m;
    return Send(m, kMsgGetStateID, sizeof m, context);
}

int32_t ZELFreeStateID(uint32_t context, uint32_t stateId)
{
    MsgFreeStateID m;
    m.value = stateId;
    return Send(m, kMsgFreeStateID, sizeof m, context);
}

int32_t ZELAttachSurface(uint32_t context, void* surface, uint32_t a3)
{
    MsgAttachSurface m;
    m.a3 = a3 & 0xFFFF;
    m.surface = Address(surface);
    return Send(m, kMsgAttachSurface, sizeof m, context);
}

int32_t ZELOpenDevice(const char* driverName, int32_t deviceNumber, int32_t mode, int32_t flag)
{
    // The file name is looked up straight into the message, and an unknown driver returns -1 with
    // nothing sent. The limit of 49 is the full length of driverFileName, NUL included.
    MsgOpenDevice m;
    if (!FindDriverFileName(driverName, m.driverFileName, kOpenNameMax + 1))
        return -1;
    m.mode = static_cast<uint32_t>(mode);
    m.deviceNumber = static_cast<uint32_t>(deviceNumber);
    m.flag = static_cast<uint32_t>(flag);
    return Send(m, kMsgOpenDevice, 28, 0);
}

int32_t ZELCloseDevice(int32_t deviceIndex)
{
    MsgCloseDevice m;
    m.value = static_cast<uint32_t>(deviceIndex);
    return Send(m, kMsgCloseDevice, sizeof m, 0);
}

int32_t ZELSetState(uint32_t context, uint32_t state, uint32_t value)
{
    return SendCommand(context, 32, CmdSetState, &state, &value, &kZero, &kZero);
}

// The identifier travels in word14, and word10 stays unset; ZELSetState, by contrast, fills word10
// with the state.
int32_t ZELRestoreStateID(uint32_t context, uint32_t stateId)
{
    return SendCommand(context, 32, CmdRestoreStateID, nullptr, &stateId, &kZero, &kZero);
}

int32_t ZELStartFrame(uint32_t context)
{
    return SendCommand(context, 28, CmdStartFrame, nullptr, &kZero, &kZero, nullptr);
}

int32_t ZELFinishFrame(uint32_t context, uint32_t a2)
{
    return SendCommand(context, 28, CmdFinishFrame, &a2, &kZero, &kZero, nullptr);
}

int32_t ZELClearBuffers(uint32_t context, uint32_t a2)
{
    // The word sent is 32 bits wide, so the mask is what limits a2 to its low half.
    uint32_t low = a2 & 0xFFFF;
    return SendCommand(context, 28, CmdClearBuffers, &low, nullptr, &kZero, nullptr);
}

int32_t ZELPrimitive(uint32_t context, uint32_t code, uint32_t a3, uint32_t a4, uint32_t a5,
                     const void* data)
{
    // The data must fit the 8212-byte buffer with the head and the zero tail;
    // the length is reckoned wide so that a product past 32 bits does not
    // wrap round to a small one.
    uint64_t length = static_cast<uint64_t>(a4) * a5;
    // The limit is 8212 - 28 - 8 = 8176 bytes. Null data is accepted only when a4 or a5 is zero; a
    // refused call returns 0 and sends nothing.
    if (length > kPrimitiveDataMax || (length && !data))
        return 0;
    MsgPrimitive m;
    m.code = code;
    m.a4 = a4;
    m.a3 = a3;
    m.a5 = a5;
    if (length)
        memcpy(m.data, data, length);
    // The tail follows the data directly, not at the end of the buffer. data has 8 bytes beyond
    // the limit, so this fits even at full length.
    memset(m.data + length, 0, 8);
    // Goes out as a command, with code in the command's place. The size is 28 bytes of head and
    // words, the data and the 8-byte tail: a4 = 100 and a5 = 32 give 3236.
    return Send(m, kMsgCommand, 36 + static_cast<uint32_t>(length), context);
}
