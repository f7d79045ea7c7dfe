// The wire format of the engine messages. Every message starts with the
// 12-byte MessageHeader; after it, 16-bit fields hold the low 16 bits of the
// argument given and 32-bit fields the whole argument. Fields named unset*
// are not written by the builder and mean nothing for that message. The
// layouts hold in the 32-bit build, where the static_asserts check them.
#pragma once
#include <cstdint>

#include "runtime/devices.h"
#include "runtime/settings.h"

struct MessageHeader {
    uint32_t type;
    uint32_t size;          // as the builder computed it
    uint32_t context;       // 0 for types 1, 17 and 18
};

constexpr uint32_t kMsgCreateRC = 1;
constexpr uint32_t kMsgDeleteRC = 2;
constexpr uint32_t kMsgGetState = 3;
constexpr uint32_t kMsgNewTexture = 4;
constexpr uint32_t kMsgLoadTexture = 5;
constexpr uint32_t kMsgFreeTexture = 6;
constexpr uint32_t kMsgCommand = 7;
constexpr uint32_t kMsgBitmap = 8;
constexpr uint32_t kMsgNewTexturePalette = 9;
constexpr uint32_t kMsgLoadTexturePalette = 10;
constexpr uint32_t kMsgFreeTexturePalette = 11;
constexpr uint32_t kMsgAttachTexturePalette = 12;
constexpr uint32_t kMsgStoreStateID = 13;
constexpr uint32_t kMsgGetStateID = 14;
constexpr uint32_t kMsgFreeStateID = 15;
constexpr uint32_t kMsgAttachSurface = 16;
constexpr uint32_t kMsgOpenDevice = 17;
constexpr uint32_t kMsgCloseDevice = 18;

// The commands of type 7; a primitive's code goes where the command goes.
constexpr uint32_t CmdSetState = 1;
constexpr uint32_t CmdRestoreStateID = 2;
constexpr uint32_t CmdStartFrame = 3;
constexpr uint32_t CmdFinishFrame = 4;
constexpr uint32_t CmdClearBuffers = 5;

// Types 1: the exports send 28 bytes; the library's own create to the engine
// is 32 bytes with the four 16-bit values at the end.
struct MsgCreateRC {
    MessageHeader head;
    uint32_t unset0C;
    uint32_t unset10;
    uint32_t deviceIndex;
    uint16_t area[4];       // 0, 0, 640, 480 in the library's create
};

// Types 2, 13 and 14: the head alone in 28 bytes.
struct MsgHeadOnly {
    MessageHeader head;
    uint32_t unset0C[4];
};
using MsgDeleteRC = MsgHeadOnly;
using MsgStoreStateID = MsgHeadOnly;
using MsgGetStateID = MsgHeadOnly;

// Types 6, 11, 15 and 18: one word at 0x10 in 28 bytes.
struct MsgWordAt10 {
    MessageHeader head;
    uint32_t unset0C;
    uint32_t value;
    uint32_t unset14[2];
};
using MsgFreeTexture = MsgWordAt10;
using MsgFreeTexturePalette = MsgWordAt10;
using MsgFreeStateID = MsgWordAt10;
using MsgCloseDevice = MsgWordAt10;

struct MsgGetState {
    MessageHeader head;
    uint32_t a2;
    uint32_t unset10[3];
};

struct MsgNewTexture {
    MessageHeader head;
    uint16_t a2, a3, a4, a5;
};

struct MsgLoadTexture {
    MessageHeader head;
    uint16_t a2, a3, a4, a5, a6;
    uint8_t unset16[2];
    uint32_t a7, a8, a9;
};

struct MsgCommand {
    MessageHeader head;
    uint32_t command;
    uint32_t word10, word14, word18, word1C;
};

// A primitive: its data, then 8 zero bytes, in one 8212-byte buffer.
constexpr uint32_t kPrimitiveBufferSize = 8212;
constexpr uint32_t kPrimitiveDataMax = kPrimitiveBufferSize - 28 - 8;
struct MsgPrimitive {
    MessageHeader head;
    uint32_t code;
    uint32_t a4, a3, a5;
    uint8_t data[kPrimitiveDataMax + 8];
};

struct MsgBitmap {
    MessageHeader head;
    uint16_t a2, a3, a4, a5, a6, zero16, a8, a9;
    uint32_t address;       // a10 + a7 * a5
};

struct MsgNewTexturePalette {
    MessageHeader head;
    uint16_t zero0C, a2, zero10, a3;
    uint32_t zero14, zero18;
    uint32_t unset1C;
};

struct MsgLoadTexturePalette {
    MessageHeader head;
    uint16_t a3, a4, a5, a6;
    uint32_t a2, zero18, a7;
};

struct MsgAttachTexturePalette {
    MessageHeader head;
    uint16_t zero0C, zero0E, zero10, zero12;
    uint32_t a3, a2;
    uint32_t unset1C;
};

struct MsgAttachSurface {
    MessageHeader head;
    uint32_t a3;            // low 16 bits only
    uint32_t surface;
    uint32_t unset14[2];
};

// Type 17 has two readings. ZELOpenDevice hands the dispatcher the mode, the
// device number, the flag and the driver's file name (size word 28, the name
// running past it); the library hands the engine the CPU block, the device
// number and a copy of the device descriptor (164 bytes).
struct MsgOpenDevice {
    MessageHeader head;
    union {
        uint32_t mode;
        const CpuInfo* cpuInfo;
    };
    uint32_t deviceNumber;
    uint32_t flag;
    union {
        char driverFileName[49];
        DeviceDescriptor descriptor;
    };
};
constexpr uint32_t kOpenNameMax = 48;

// The one buffer in which the library builds the messages it sends itself;
// what one message does not set keeps what the last one left there.
union LibraryMessage {
    MsgCreateRC create;
    MsgDeleteRC deleteRc;
    MsgOpenDevice open;
    MsgCloseDevice close;
};
extern LibraryMessage gLibraryMessage;

#if defined(__i386__)
#define ZEL_LAYOUT(type, field, offset) static_assert(__builtin_offsetof(type, field) == (offset))
static_assert(sizeof(MessageHeader) == 12);
static_assert(sizeof(MsgCreateRC) == 32);
ZEL_LAYOUT(MsgCreateRC, deviceIndex, 0x14);
ZEL_LAYOUT(MsgCreateRC, area, 0x18);
static_assert(sizeof(MsgHeadOnly) == 28);
static_assert(sizeof(MsgWordAt10) == 28);
ZEL_LAYOUT(MsgWordAt10, value, 0x10);
static_assert(sizeof(MsgGetState) == 28);
static_assert(sizeof(MsgNewTexture) == 20);
static_assert(sizeof(MsgLoadTexture) == 36);
ZEL_LAYOUT(MsgLoadTexture, a6, 0x14);
ZEL_LAYOUT(MsgLoadTexture, a7, 0x18);
ZEL_LAYOUT(MsgLoadTexture, a9, 0x20);
static_assert(sizeof(MsgCommand) == 32);
ZEL_LAYOUT(MsgCommand, word1C, 0x1C);
static_assert(sizeof(MsgPrimitive) == kPrimitiveBufferSize);
ZEL_LAYOUT(MsgPrimitive, a5, 0x18);
ZEL_LAYOUT(MsgPrimitive, data, 0x1C);
static_assert(sizeof(MsgBitmap) == 32);
ZEL_LAYOUT(MsgBitmap, a8, 0x18);
ZEL_LAYOUT(MsgBitmap, address, 0x1C);
static_assert(sizeof(MsgNewTexturePalette) == 32);
ZEL_LAYOUT(MsgNewTexturePalette, zero14, 0x14);
static_assert(sizeof(MsgLoadTexturePalette) == 32);
ZEL_LAYOUT(MsgLoadTexturePalette, a2, 0x14);
ZEL_LAYOUT(MsgLoadTexturePalette, a7, 0x1C);
static_assert(sizeof(MsgAttachTexturePalette) == 32);
ZEL_LAYOUT(MsgAttachTexturePalette, a3, 0x14);
ZEL_LAYOUT(MsgAttachTexturePalette, a2, 0x18);
static_assert(sizeof(MsgAttachSurface) == 28);
ZEL_LAYOUT(MsgAttachSurface, surface, 0x10);
static_assert(sizeof(MsgOpenDevice) == 164);
ZEL_LAYOUT(MsgOpenDevice, deviceNumber, 0x10);
ZEL_LAYOUT(MsgOpenDevice, flag, 0x14);
ZEL_LAYOUT(MsgOpenDevice, driverFileName, 0x18);
ZEL_LAYOUT(MsgOpenDevice, descriptor, 0x18);
static_assert(sizeof(LibraryMessage) == 164);
#undef ZEL_LAYOUT
#endif
