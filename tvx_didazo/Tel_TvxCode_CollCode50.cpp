// PLACEHOLDER: replaced by the collation-code converter.
#include "tvx_didazo/Tel_TvxCode_CollCode50.h"
namespace tvx {
Tel_TvxCode_CollCode50::Tel_TvxCode_CollCode50() = default;
int Tel_TvxCode_CollCode50::WriteText(const unsigned char*, int, char16_t* out,
                                      int capacity) const {
    // A capacity of zero or less leaves out untouched, so it may then be null.
    if (capacity > 0) out[0] = 0;
    return 0;
}
int Tel_TvxCode_CollCode50::ReadText(const char16_t*, int, unsigned char* out, int capacity) const {
    // The terminator is one byte here, against one char16_t in WriteText.
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
