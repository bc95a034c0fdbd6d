// Defines the GUIDs that the widl header declares, once for the test program.
#include <initguid.h>

// After initguid.h, which turns the header's declarations into definitions.
#include "Tvx_Didazo_idl.h"
