// The record a test engine keeps of what reached it, and the answers a test
// sets for it. Each engine library has its own, found by the name
// TestEngineState.
#pragma once
#include <cstdint>

constexpr int kEngineCallsKept = 64;
constexpr uint32_t kEngineMessageMax = 8212;
constexpr int kEngineSurfaces = 16;
constexpr uint32_t kEngineObjectSize = 0x100;

struct EngineCall {
    uint32_t handle;
    uint32_t size;
    uint32_t extraSize;
    void* extra;
    uint32_t length;                 // bytes of the message copied below
    uint8_t bytes[kEngineMessageMax];
};

struct SurfaceCall {
    uint32_t slot;
    uint32_t argCount;
    uint32_t args[9];
};

struct TestEngine {
    int callCount;                   // every call, also those past the kept ones
    EngineCall calls[kEngineCallsKept];
    bool answerSet[20];              // per message type: answer with answers[type]
    int32_t answers[20];
    uint32_t nextHandle;             // create answers when not set: 0x100, 0x101, ...
    int32_t openIndex;               // open answer when not set
    uint32_t deviceObject;           // written into the descriptor at the open
    uint32_t engineValue;
    bool leaveOpsEmpty;              // write no surface operations at the open

    int surfaceCallCount;
    SurfaceCall surfaceCalls[kEngineCallsKept];
    int32_t surfaceAnswers[13];
    bool createNull;                 // create surface answers null
    bool withBackBuffer;             // a new surface gets the next one as its back buffer
    int surfaceCount;
    alignas(4) uint8_t surfaces[kEngineSurfaces][kEngineObjectSize];
    alignas(4) uint8_t contextObject[kEngineObjectSize];   // 0x60 -> swapBlock
    alignas(4) uint8_t swapBlock[0x424F0];                 // counter at 0x424EC
};

using TestEngineStateFn = TestEngine* (*)();
