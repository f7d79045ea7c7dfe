#include "tools/qimtoqiv/converter.h"

int main(int argc, char** argv) { return ConverterMain(argc, argv); }
