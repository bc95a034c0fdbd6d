// The C++ API of tvx_didazo; the header itself is installed in tvx_didazo/.
#pragma once
#include "tvx_didazo/tvx_didazo.hpp"
