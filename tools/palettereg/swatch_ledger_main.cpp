#include "tools/palettereg/palette_registrar.h"

int main(int argc, char** argv) { return PaletteRegistrarMain(argc, argv); }
