// The name the program was started by (its argv[0]), which main notes
// before anything else runs: where the system keeps no record of the
// executable's path, that path is found from it.
#pragma once

void NoteStartedName(const char* name);
