#include "tools/fltdump/record_dumper.h"

int main(int argc, char** argv) { return RecordDumperMain(argc, argv); }
