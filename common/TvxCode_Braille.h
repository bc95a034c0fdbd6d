// "BRAILLE": Bharati Braille cells written as North American ASCII Braille.
#pragma once

#include "common/property_store.h"

namespace tvx {

class TvxCode_Braille {
  public:
    TvxCode_Braille();
    // Fills the five tables; called once at start-up.
    void BuildTables();

    // TVXCODE (to its terminator) -> Braille cells. The options are read from
    // `properties` at the start of the call.
    void WriteText(const PropertyStore& properties, const unsigned char* code, unsigned char* out,
                   int capacity) const;
};

}  // namespace tvx
