// PLACEHOLDER: replaced by the Unicode converter.
#include "tvx_didazo/Tel_TvxCode_UNICODE.h"
namespace tvx {
Tel_TvxCode_UNICODE::Tel_TvxCode_UNICODE() = default;
int Tel_TvxCode_UNICODE::WriteText(const unsigned char*, int, char16_t* out, int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
int Tel_TvxCode_UNICODE::ReadText(const char16_t*, int, unsigned char* out, int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
