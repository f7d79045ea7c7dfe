/*
 * Runs RecordPrinterMain through RunToolMain, whose result becomes the exit status.
 */
#include "tools/fltdump/record_printer.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(RecordPrinterMain, argc, argv); }
