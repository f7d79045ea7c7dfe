/* ZELCORE, the graphics interface library: the exports a host program calls.
 *
 * The library is the 32-bit shared object ZELCORE.so; a host loads it with
 * dlopen and finds these functions by name with dlsym (or links against it).
 * It reads its settings from the registry file named by the environment
 * variable ZEL_REGISTRY_FILE (default /etc/veltrane/registry.reg) when it is
 * loaded, and finds the renderer driver files (*.ZEL) and the rendering
 * engine libraries (zel*.dll) in the host program's folder, the current
 * folder or a folder of PATH.
 *
 * Every result is a signed 32-bit value; indices count from 0. Call
 * ZELInitialize before any driver or device query, and ZELTerminate last.
 */
#ifndef ZELCORE_H
#define ZELCORE_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZELAPI __attribute__((visibility("default")))
#else
#define ZELAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library set-up. The host value is handed unchanged to the driver files. */
ZELAPI void ZELInitialize(uint32_t hostValue);
ZELAPI void ZELTerminate(void);

/* Driver and device queries: 0 or null before ZELInitialize, after
 * ZELTerminate and past the end of a list. Names are cut to size - 1
 * characters and NUL-terminated; a size below 1 answers null and leaves the
 * buffer alone. Device and mode 0xFFFF ask for the desktop display mode. */
ZELAPI char* ZELGetDriverName(int32_t driver, char* buffer, int32_t size);
ZELAPI char* ZELGetDeviceName(int32_t driver, int32_t device, char* buffer, int32_t size);
ZELAPI int32_t ZELGetDeviceMaxTextureWidth(int32_t driver, int32_t device);
ZELAPI int32_t ZELGetDeviceResolution(int32_t driver, int32_t device, int32_t mode,
                                      int32_t* width, int32_t* height, uint32_t* redMask,
                                      uint32_t* greenMask, uint32_t* blueMask,
                                      int32_t* bitsPerPixel);
ZELAPI int32_t ZELIsDisplay(int32_t driver, int32_t device);

/* Rendering contexts and messages. Every call on a context answers the
 * engine's answer, or 0 when the handle names no live context. */
ZELAPI int32_t ZELMessage(uint32_t handle, uint32_t size, void* message, uint32_t extraSize,
                          void* extra);
ZELAPI int32_t ZELGetNumContexts(int32_t deviceIndex);
ZELAPI int32_t ZELCreateRC(int32_t deviceIndex);
ZELAPI int32_t ZELDeleteRC(uint32_t context);

/* Devices: the driver name as ZELGetDriverName gave it; the answer is the
 * device table index (0 to 7), or -1. */
ZELAPI int32_t ZELOpenDevice(const char* driverName, int32_t deviceNumber, int32_t mode,
                             int32_t flag);
ZELAPI int32_t ZELCloseDevice(int32_t deviceIndex);

/* State, frames and primitives. The numbered arguments mean what the engine
 * makes of them; 16-bit fields take their low 16 bits. */
ZELAPI int32_t ZELGetState(uint32_t context, uint32_t a2);
ZELAPI int32_t ZELSetState(uint32_t context, uint32_t state, uint32_t value);
ZELAPI int32_t ZELStoreStateID(uint32_t context);
ZELAPI int32_t ZELGetStateID(uint32_t context);
ZELAPI int32_t ZELFreeStateID(uint32_t context, uint32_t stateId);
ZELAPI int32_t ZELRestoreStateID(uint32_t context, uint32_t stateId);
ZELAPI int32_t ZELStartFrame(uint32_t context);
ZELAPI int32_t ZELFinishFrame(uint32_t context, uint32_t a2);
ZELAPI int32_t ZELClearBuffers(uint32_t context, uint32_t a2);
/* a4 * a5 bytes from data go with the message, at most 8176 (else 0). */
ZELAPI int32_t ZELPrimitive(uint32_t context, uint32_t code, uint32_t a3, uint32_t a4,
                            uint32_t a5, const void* data);
ZELAPI int32_t ZELAttachSurface(uint32_t context, void* surface, uint32_t a3);

/* Textures and palettes. ZELLoadTexture always answers 1. */
ZELAPI int32_t ZELNewTexture(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4,
                             uint32_t a5);
ZELAPI int32_t ZELLoadTexture(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4,
                              uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9);
ZELAPI int32_t ZELFreeTexture(uint32_t context, uint32_t a2);
ZELAPI int32_t ZELNewTexturePalette(uint32_t context, uint32_t a2, uint32_t a3);
ZELAPI int32_t ZELLoadTexturePalette(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4,
                                     uint32_t a5, uint32_t a6, uint32_t a7);
ZELAPI int32_t ZELFreeTexturePalette(uint32_t context, uint32_t a2);
ZELAPI int32_t ZELAttachTexturePalette(uint32_t context, uint32_t a2, uint32_t a3);

/* Bitmaps: the address sent is a10 + a7 * a5 (signed 16-bit values). */
ZELAPI int32_t ZELBitmap(uint32_t context, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                         uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10);

/* Surfaces, the engine's objects, called through the operations the engine
 * handed back at the open. A surface whose device is closed (or an index
 * outside 0 to 7) reaches no operation: the answer is 0 or null. */
ZELAPI void* ZELCreateSurface(int32_t deviceIndex, uint32_t a2, uint32_t a3, uint32_t a4,
                              uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8);
ZELAPI void* ZELGetBackbuffer(void* surface);
ZELAPI int32_t ZELReleaseSurface(void* surface);
ZELAPI int32_t ZELGetSurfaceDescription(void* surface, uint32_t a2);
ZELAPI int32_t ZELLockSurface(void* surface);
ZELAPI int32_t ZELUnlockSurface(void* surface);
ZELAPI int32_t ZELBlt(void* surface, uint32_t a2, uint32_t a3, uint32_t a4);
ZELAPI int32_t ZELBltTransparent(void* surface, uint32_t a2, uint32_t a3, uint32_t a4);
ZELAPI int32_t ZELBltFill(void* surface, uint32_t a2, uint32_t a3, uint32_t a4);
ZELAPI int32_t ZELSetChromaKey(void* surface, uint32_t a2, uint32_t a3);
ZELAPI int32_t ZELSwapBuffers(void* contextObject, void* surface);
ZELAPI int32_t ZELSwapSurface(void* contextObject, void* surface);
ZELAPI int32_t ZELSetWindowRect(void* surface, uint32_t a2);
ZELAPI int32_t ZELRestoreSurface(void* surface);
ZELAPI int32_t ZELRestoreDisplayMode(void* surface);

#ifdef __cplusplus
}
#endif

#endif
