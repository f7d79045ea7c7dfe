// RecordView: prints an OpenFlight model record by record in readable form.
#pragma once
#include <cstdint>

struct FltRecord;

// The tool: banner, file name (argument or console), every record printed.
// 0 after the last record; 1 when the file does not open or a record cannot
// be read.
int RecordPrinterMain(int argc, char** argv);

// Prints one converted record (old layouts) and updates the printer state.
void PrintRecord(const FltRecord* record);

// Prints the name of an opcode that PrintRecord does not print, as
// "NAME (opcode)", without a line end.
void PrintOpcodeName(int32_t opcode);
