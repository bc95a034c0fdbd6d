// PLACEHOLDER: replaced by the ISO 15919 converter.
#include "common/TvxCode_iso15919.h"
namespace tvx {
TvxCode_iso15919::TvxCode_iso15919() = default;
void TvxCode_iso15919::AddEntry(const unsigned char*, const char16_t*, int) {}
void TvxCode_iso15919::BuildTable() {}
int TvxCode_iso15919::WriteText(const unsigned char*, int, char16_t* out, int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
int TvxCode_iso15919::ReadText(const char16_t*, int, unsigned char* out, int capacity) const {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx
