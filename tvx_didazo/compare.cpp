// PLACEHOLDER: replaced by the string comparison.
#include "tvx_didazo/tvx_didazo.h"
namespace tvx {
int CompareWith(const tvx_telapai&, Workspace&, Format, const void*, int, Format, const void*,
                int) {
    return 0;
}
}  // namespace tvx
