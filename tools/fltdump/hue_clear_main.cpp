#include "tools/fltdump/color_stripper.h"

int main(int argc, char** argv) { return ColorStripperMain(argc, argv); }
