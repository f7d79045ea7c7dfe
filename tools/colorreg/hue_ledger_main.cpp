#include "tools/colorreg/color_registrar.h"

int main(int argc, char** argv) { return ColorRegistrarMain(argc, argv); }
