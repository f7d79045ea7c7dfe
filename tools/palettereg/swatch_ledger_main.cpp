/*
 * Starts the palette registrar through RunToolMain, whose return value becomes the exit status.
 */
#include "tools/palettereg/palette_registrar.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(PaletteRegistrarMain, argc, argv); }
