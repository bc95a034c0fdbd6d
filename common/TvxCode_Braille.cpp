// PLACEHOLDER: replaced by the Braille writer.
#include "common/TvxCode_Braille.h"
namespace tvx {
TvxCode_Braille::TvxCode_Braille() = default;
void TvxCode_Braille::BuildTables() {}
void TvxCode_Braille::WriteText(const PropertyStore&, const unsigned char*, unsigned char* out,
                                int capacity) const {
    if (capacity > 0) out[0] = 0;
}
}  // namespace tvx
