/*
 * Starts ObjectRegistrarMain by way of RunToolMain, which supplies the exit status.
 */
#include "tools/objectlist/object_registrar.h"
#include "common/tool_support.h"

int main(int argc, char** argv) { return RunToolMain(ObjectRegistrarMain, argc, argv); }
