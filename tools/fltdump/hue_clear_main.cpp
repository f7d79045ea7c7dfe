/*
 * Runs the vertex color stripper through RunToolMain, whose result becomes the exit code.
 */
#include "tools/fltdump/color_stripper.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(ColorStripperMain, argc, argv); }
