// Weekday, month and AM/PM names between English and romanised Telugu.
#pragma once

#include "common/conversion.h"

namespace tvx {

class DateNameTable : public CConversionByte2Byte {
  public:
    // Adds the 40 name pairs; called once at start-up.
    void Build();
};

}  // namespace tvx
