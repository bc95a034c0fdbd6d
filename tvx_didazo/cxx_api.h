// What the files of the C++ API share.
#pragma once

#include "include/tvx_didazo.hpp"
#include "tvx_didazo/tvx_didazo.h"

namespace tvx_didazo {

struct Properties::Store : tvx::PropertyStore {};

// The module, or std::runtime_error when it did not start.
const tvx::tvx_telapai& ReadyModule();

}  // namespace tvx_didazo
