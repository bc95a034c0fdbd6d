// PLACEHOLDER: replaced by the ZAVUZORU converter.
#include "tvx_didazo/Zavuzoru_TvxCode.h"
namespace tvx {
Zavuzoru_TvxCode::Zavuzoru_TvxCode() = default;
int Zavuzoru_TvxCode::ToTvxCode(const unsigned char*, int, unsigned char* out, int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
int Zavuzoru_TvxCode::FromTvxCode(const unsigned char*, int, unsigned char* out,
                                  int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
