// PLACEHOLDER: replaced by the glyph converter.
#include "tvx_didazo/Tel_TvxCode_Glyph.h"
namespace tvx {
Tel_TvxCode_Glyph::Tel_TvxCode_Glyph() = default;
int Tel_TvxCode_Glyph::WriteText(const unsigned char*, int, unsigned char* out,
                                 int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
int Tel_TvxCode_Glyph::ReadText(const unsigned char*, int, unsigned char* out, int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
