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

#ifdef __cplusplus
}
#endif

#endif
