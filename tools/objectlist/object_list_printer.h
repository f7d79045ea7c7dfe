// LedgerShow: prints an object list in readable form.
#pragma once

struct ObjectList;

// The tool: banner, then every object of the list named by the first
// argument. 0 when done (also when the list does not open); 1 without an
// argument, for a damaged list or when memory runs out.
int ObjectListPrinterMain(int argc, char** argv);

// Prints "Object List:" and every object from the head of list, freeing each
// one once printed; the list is empty afterwards.
void PrintObjectList(ObjectList& list);
