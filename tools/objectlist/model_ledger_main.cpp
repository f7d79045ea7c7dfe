#include "tools/objectlist/object_registrar.h"

int main(int argc, char** argv) { return ObjectRegistrarMain(argc, argv); }
