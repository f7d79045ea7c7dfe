// ModelLedger: registers models under object IDs into the object list.
#pragma once

#include "tools/objectlist/object_list.h"

class StreamFile;

// The tool: banner, options, the old list with -i, every model of the model
// list (or with -s the one model named, its ID and description asked for on
// the console), then the whole list written. 0 when the list was written; 1
// on every fatal error, which leaves the old list as it was.
int ObjectRegistrarMain(int argc, char** argv);

// The description of the current model list entry: the rest of its line
// after blanks and tabs, at most 63 characters (what is left of a longer
// line is passed over); "No Description" when the line ends first, the empty
// text when the file ends first.
void ReadListDescription(char description[kDescriptionSize], StreamFile& modelList);

// The description in single-model mode, from the console: the rest of the
// line on which the ID was typed, or else the next line typed, without its
// leading blanks and tabs and at most 63 characters; "No Description" when
// that line is empty or the console input ends.
void ReadConsoleDescription(char description[kDescriptionSize]);

// Model list entries: "objectID model description", the description running
// to the end of the line. 0 when an entry was read, -1 at the end of the
// list. An ID that is not a number or a model name longer than its 79
// characters is fatal.
int32_t ReadModelEntry(StreamFile& modelList, int32_t& objectID, char* model);
