// A rendering engine library for the tests: it keeps a copy of every message
// and every surface call, answers what the test set, and at the open writes
// its device object, engine value and thirteen surface operations into the
// descriptor. Built with TEST_ENGINE_WITHOUT_ENTRY it lacks engMessage.
#include "test_engine.h"

#include <cstring>

// Plays a rendering engine and records what reaches it. Messages come in through engMessage; the
// one that opens a device, type 17, hands back the addresses of the surface functions, which are
// then called directly. Both routes record into gState and look there for what to answer. A test
// reaches the same record through TestEngineState and has to set an answer before the call it is
// for.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TestEngine gState;

// Runs while the library is being loaded, after gState has been zeroed, so whatever a test sets
// later replaces these values. An answer of 2000 plus the slot shows which operation replied.
__attribute__((constructor)) void SetDefaults()
{
    gState.nextHandle = 0x100;
    gState.deviceObject = 0xD0D0D0D0;
    gState.engineValue = 0xE0E0E0E0;
    for (int i = 0; i < 13; i++)
        gState.surfaceAnswers[i] = 2000 + i;
}

// What the library puts in a message of each type; a command carries its
// length in its own size word.
[[maybe_unused]] uint32_t MessageLength(const uint8_t* m)
{
    uint32_t type, size;
    memcpy(&type, m, 4);
    memcpy(&size, m + 4, 4);
    switch (type) {
    case 1: case 8: case 9: case 10: case 12: return 32;
    case 4: return 20;
    case 5: return 36;
    // A size word of 10 is raised to 28 and one of 9000 cut to 8212, so the copy in engMessage
    // stays within EngineCall::bytes.
    case 7: return size < 28 ? 28 : (size > kEngineMessageMax ? kEngineMessageMax : size);
    case 17: return 164;
    case 2: case 3: case 6: case 11: case 13: case 14: case 15: case 16: case 18: return 28;
    default: return 12;
    }
}

// Needs a slot from 0 to 12 and at most nine arguments. Calls after the 64th are counted and
// answered but not stored.
int32_t RecordSurface(uint32_t slot, uint32_t count, const uint32_t* args)
{
    if (gState.surfaceCallCount < kEngineCallsKept) {
        SurfaceCall& c = gState.surfaceCalls[gState.surfaceCallCount];
        c.slot = slot;
        c.argCount = count;
        memcpy(c.args, args, count * 4);
    }
    gState.surfaceCallCount++;
    return gState.surfaceAnswers[slot];
}

uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

void* CreateSurface(uint32_t deviceObject, uint32_t engineValue, uint32_t a2, uint32_t a3, uint32_t a4,
                    uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8)
{
    const uint32_t args[] = {deviceObject, engineValue, a2, a3, a4, a5, a6, a7, a8};
    // Recorded before the null decision, so a refused create is counted too; the answer set for
    // slot 0 is not used.
    RecordSurface(0, 9, args);
    int need = gState.withBackBuffer ? 2 : 1;
    // With 15 of the 16 surfaces taken, a plain create still succeeds, but one with a back buffer
    // needs two and gives null.
    if (gState.createNull || gState.surfaceCount + need > kEngineSurfaces)
        return nullptr;
    uint8_t* s = gState.surfaces[gState.surfaceCount++];
    uint32_t back = 0;
    if (gState.withBackBuffer)
        back = Word(gState.surfaces[gState.surfaceCount++]);
    memcpy(s + 0x48, &back, 4);
    return s;
}

int32_t Op1(uint32_t slot, void* s)
{
    const uint32_t args[] = {Word(s)};
    return RecordSurface(slot, 1, args);
}
// Serves slots 8, 10 and 11, where the surface comes second, after the context or the device
// object.
int32_t Op2(uint32_t slot, uint32_t a, void* s)
{
    const uint32_t args[] = {a, Word(s)};
    return RecordSurface(slot, 2, args);
}

int32_t Release(void* s) { return Op1(1, s); }
int32_t Describe(void* s, uint32_t a2) { const uint32_t a[] = {Word(s), a2}; return RecordSurface(2, 2, a); }
int32_t Lock(void* s) { return Op1(3, s); }
int32_t Unlock(void* s) { return Op1(4, s); }
int32_t Blit(void* s, uint32_t a2, uint32_t a3, uint32_t a4) { const uint32_t a[] = {Word(s), a2, a3, a4}; return RecordSurface(5, 4, a); }
int32_t BlitTransparent(void* s, uint32_t a2, uint32_t a3, uint32_t a4) { const uint32_t a[] = {Word(s), a2, a3, a4}; return RecordSurface(6, 4, a); }
int32_t ChromaKey(void* s, uint32_t a2, uint32_t a3) { const uint32_t a[] = {Word(s), a2, a3}; return RecordSurface(7, 3, a); }
int32_t Swap(void* c, void* s) { return Op2(8, Word(c), s); }
int32_t WindowRect(void* s, uint32_t a2) { const uint32_t a[] = {Word(s), a2}; return RecordSurface(9, 2, a); }
int32_t RestoreSurface(uint32_t d, void* s) { return Op2(10, d, s); }
int32_t RestoreMode(uint32_t d, void* s) { return Op2(11, d, s); }
int32_t FillBlit(void* s, uint32_t a2, uint32_t a3, uint32_t a4) { const uint32_t a[] = {Word(s), a2, a3, a4}; return RecordSurface(12, 4, a); }

[[maybe_unused]] void WriteOps(uint8_t* descriptor)
{
    memcpy(descriptor + 0x50, &gState.deviceObject, 4);
    memcpy(descriptor + 0x54, &gState.engineValue, 4);
    if (gState.leaveOpsEmpty) {
        // The device object and engine value are already written; this clears just the thirteen
        // 4-byte slots, 0x58 to 0x8B.
        memset(descriptor + 0x58, 0, 13 * 4);
        return;
    }
    // The position in this array is the slot number each function records, and so also its index
    // in surfaceAnswers.
    void* const ops[13] = {
        reinterpret_cast<void*>(&CreateSurface), reinterpret_cast<void*>(&Release),
        reinterpret_cast<void*>(&Describe),      reinterpret_cast<void*>(&Lock),
        reinterpret_cast<void*>(&Unlock),        reinterpret_cast<void*>(&Blit),
        reinterpret_cast<void*>(&BlitTransparent), reinterpret_cast<void*>(&ChromaKey),
        reinterpret_cast<void*>(&Swap),          reinterpret_cast<void*>(&WindowRect),
        reinterpret_cast<void*>(&RestoreSurface), reinterpret_cast<void*>(&RestoreMode),
        reinterpret_cast<void*>(&FillBlit),
    };
    memcpy(descriptor + 0x58, ops, sizeof ops);
}

}  // namespace

EXPORT TestEngine* TestEngineState()
{
    uint32_t block = Word(gState.swapBlock);
    // Links the context object to the swap block, whose address is known only once the library is
    // loaded; repeated calls store the same value.
    memcpy(gState.contextObject + 0x60, &block, 4);
    return &gState;
}

#ifndef TEST_ENGINE_WITHOUT_ENTRY
EXPORT int32_t engMessage(uint32_t handle, uint32_t size, void* message, uint32_t extraSize, void* extra)
{
    const auto* m = static_cast<const uint8_t*>(message);
    uint32_t type;
    memcpy(&type, m, 4);
    if (gState.callCount < kEngineCallsKept) {
        EngineCall& c = gState.calls[gState.callCount];
        c.handle = handle;
        c.size = size;
        c.extraSize = extraSize;
        c.extra = extra;
        c.length = MessageLength(m);
        memcpy(c.bytes, m, c.length);
    }
    gState.callCount++;
    // Comes before the answers, so the descriptor is filled even when a test has set its own
    // answer for type 17.
    if (type == 17 && extra)
        WriteOps(static_cast<uint8_t*>(extra));
    // The range check keeps the type inside both 20-element arrays. A set answer wins over the
    // defaults below, and for type 1 it uses up no handle.
    if (type < 20 && gState.answerSet[type])
        return gState.answers[type];
    if (type == 1)
        return static_cast<int32_t>(gState.nextHandle++);
    if (type == 17)
        return gState.openIndex;
    return static_cast<int32_t>(1000 + type);
}
#endif
