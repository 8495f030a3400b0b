// Test module "e": links the host but not the glue, so it has no PlugInMain.
#include "host/Atom.h"

__attribute__((visibility("default"))) unsigned noEntryAtom() { return host::atomFromString("TEST:E").id; }
