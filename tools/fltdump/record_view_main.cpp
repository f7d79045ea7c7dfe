#include "tools/fltdump/record_printer.h"

int main(int argc, char** argv) { return RecordPrinterMain(argc, argv); }
