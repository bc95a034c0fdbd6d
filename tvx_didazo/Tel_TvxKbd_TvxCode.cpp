// PLACEHOLDER: replaced by the keyboard-sequence reader.
#include "tvx_didazo/Tel_TvxKbd_TvxCode.h"
namespace tvx {
Tel_TvxKbd_TvxCode::Tel_TvxKbd_TvxCode() = default;
int Tel_TvxKbd_TvxCode::ToTvxCode(const unsigned char*, int, unsigned char* out,
                                  int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
