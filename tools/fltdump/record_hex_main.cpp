/*
 * Runs the hexadecimal record dump through RunToolMain, whose result becomes the exit code.
 */
#include "tools/fltdump/record_dumper.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(RecordDumperMain, argc, argv); }
