// Module-wide set-up and tear-down hooks. Declared here, defined by the plug-in: the module entry calls
// InitModule when its count of module references rises from 0 to 1 and DeinitModule when it falls back to 0.
#pragma once

bool InitModule();
bool DeinitModule();
