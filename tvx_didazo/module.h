// The module object: one instance of every converter, whose tables are
// built when it is constructed and read-only afterwards, the shared
// property store and the service state of the exported functions.
#pragma once

#include <memory>

#include "common/Inscript_TvxCode.h"
#include "common/TvxCode_Braille.h"
#include "common/TvxCode_iso15919.h"
#include "common/iso15919_ansi.h"
#include "common/normaliser.h"
#include "common/property_store.h"
#include "platform/platform.h"
#include "tvx_didazo/Tel_TvxCode_CollCode50.h"
#include "tvx_didazo/Tel_TvxCode_Glyph.h"
#include "tvx_didazo/Tel_TvxCode_UNICODE.h"
#include "tvx_didazo/Tel_TvxKbd_TvxCode.h"
#include "tvx_didazo/Zavuzoru_TvxCode.h"
#include "tvx_didazo/date_names.h"
#include "tvx_didazo/workspace.h"

namespace tvx {

class tvx_telapai {
  public:
    tvx_telapai();
    ~tvx_telapai();

    bool InitInstance();
    int ExitInstance();

    bool ready() const { return ready_; }

    // Members in construction order.
    Zavuzoru_TvxCode zavuzoru;
    Tel_TvxKbd_TvxCode tvxKbd;
    Inscript_TvxCode inscript;
    Tel_TvxCode_Glyph glyph;
    Tel_TvxCode_UNICODE unicode;
    NormaliserTable normaliser;
    Tel_TvxCode_CollCode50 collCode;
    DateNameTable dateNames;
    Iso15919AnsiTable iso15919Ansi;
    TvxCode_iso15919 iso15919;
    TvxCode_Braille braille;
    PropertyStore properties;

    // Service state: the mutex and the shared scratch buffers.
    std::unique_ptr<platform::Mutex> serviceMutex;
    Workspace scratch;

  private:
    bool ready_ = false;
};

// The module object; built when the library is loaded.
tvx_telapai& Module();

}  // namespace tvx
