// "INSCRIPT": key sequences of the Inscript layout, as the characters the same
// keys give on a US keyboard. Its output still holds other languages' codes
// and goes through the normaliser.
#pragma once

#include "common/property_store.h"

namespace tvx {

class Inscript_TvxCode {
  public:
    Inscript_TvxCode();
    // Fills the layout tables; called once at start-up.
    void BuildTables();

    // Key text -> TVXCODE (not yet normalised). The keyboard language is read
    // from "TVX_KEY_LANGUAGE" in `properties` at the start of the call.
    int ToTvxCode(const PropertyStore& properties, const unsigned char* keys, int length,
                  unsigned char* out, int capacity) const;
};

}  // namespace tvx
