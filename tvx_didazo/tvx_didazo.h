// The library's inside in one include: the formats' descriptors, the
// workspace, the module object, the hub, the comparison and the service
// operations.
#pragma once

#include "tvx_didazo/compare.h"
#include "tvx_didazo/date_names.h"
#include "tvx_didazo/fault_injection.h"
#include "tvx_didazo/formats.h"
#include "tvx_didazo/hub.h"
#include "tvx_didazo/module.h"
#include "tvx_didazo/service.h"
#include "tvx_didazo/workspace.h"
