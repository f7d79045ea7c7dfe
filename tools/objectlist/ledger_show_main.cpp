#include "tools/objectlist/object_list_printer.h"

int main(int argc, char** argv) { return ObjectListPrinterMain(argc, argv); }
