/*
 * Passes ConverterMain to RunToolMain with the command line; RunToolMain's result becomes the exit
 * status.
 */
#include "tools/qimtoqiv/converter.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(ConverterMain, argc, argv); }
