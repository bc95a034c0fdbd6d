// PLACEHOLDER: replaced by the ISO 15919 ANSI converter.
#include "common/iso15919_ansi.h"
namespace tvx::iso15919_ansi {
void AddEntry(Iso15919AnsiTable&, const unsigned char*, const unsigned char*, int) {}
void BuildTable(Iso15919AnsiTable&) {}
int WriteText(const Iso15919AnsiTable&, const unsigned char*, int, unsigned char* out,
              int capacity) {
    if (capacity > 0) out[0] = 0;
    return 0;
}
int ReadText(const Iso15919AnsiTable&, const unsigned char*, int, unsigned char* out,
             int capacity) {
    if (capacity > 0) out[0] = 0;
    return 0;
}
}  // namespace tvx::iso15919_ansi
