/*
 * Passes ObjectListPrinterMain and the command line to RunToolMain and exits with its result.
 */
#include "tools/objectlist/object_list_printer.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(ObjectListPrinterMain, argc, argv); }
