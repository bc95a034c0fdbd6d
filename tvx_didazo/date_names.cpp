// PLACEHOLDER: replaced by the date-name conversion.
#include "tvx_didazo/date_names.h"

#include "tvx_didazo/tvx_didazo.h"
namespace tvx {
void DateNameTable::Build() {}
void ConvertDateNamesWith(const tvx_telapai&, Workspace&, const unsigned char*, int,
                          unsigned char* output, int) {
    output[0] = 0;
}
}  // namespace tvx
