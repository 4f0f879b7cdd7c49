// On Windows a path is what it says.
#include "tools/kiv_fetch/path_note.h"

std::string PathMappingNote() { return ""; }
