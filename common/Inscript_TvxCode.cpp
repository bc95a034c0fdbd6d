// PLACEHOLDER: replaced by the INSCRIPT reader.
#include "common/Inscript_TvxCode.h"
namespace tvx {
Inscript_TvxCode::Inscript_TvxCode() = default;
void Inscript_TvxCode::BuildTables() {}
int Inscript_TvxCode::ToTvxCode(const PropertyStore&, const unsigned char*, int, unsigned char* out,
                                int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
