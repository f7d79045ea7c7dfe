/*
 * Runs the color registrar through RunToolMain, whose result becomes the exit code.
 */
#include "tools/colorreg/color_registrar.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(ColorRegistrarMain, argc, argv); }
