// The module object, the dispatch hub and the service state.
//
// The module object owns one instance of every converter; all tables are
// built when the module starts and are read-only afterwards. The service
// functions below take their working buffers (a Workspace) and the
// properties as arguments and keep no other state, so they may run on many
// threads at once. The exported functions run them on the one shared
// scratch workspace and property store, under the service mutex.
#pragma once

#include <cstddef>
#include <memory>

#include "common/Inscript_TvxCode.h"
#include "common/TvxCode_Braille.h"
#include "common/TvxCode_iso15919.h"
#include "common/foreign_text.h"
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
#include "tvx_didazo/formats.h"

namespace tvx {

// Scratch size needed for an input of n characters: 20 x n + 4096 bytes.
// Saturates at INT_MAX instead of overflowing.
int ScratchSize(long long n);

inline constexpr int kInitialScratchSize = 1024;

// Three working buffers of equal size that only grow, and the foreign text
// of the call that uses them.
class Workspace {
  public:
    Workspace() = default;
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Allocates the three buffers at `size` bytes, zero-filled.
    bool Allocate(int size);
    // Grows all three buffers to at least `size` bytes (contents are not
    // kept). On failure the previous buffers and size stay as they were.
    bool Grow(int size);
    void Free();

    int size() const { return size_; }
    unsigned char* buffer(int i) const { return buffers_[i]; }
    char16_t* wide(int i) const { return reinterpret_cast<char16_t*>(buffers_[i]); }
    int wideCapacity() const { return size_ / 2; }

    // What the last ReadWith found of foreign text (empty unless the
    // properties keep it); its marks are in buffer 0.
    ForeignText& foreign() { return foreign_; }
    const ForeignText& foreign() const { return foreign_; }

  private:
    ForeignText foreign_;
    unsigned char* buffers_[3] = {nullptr, nullptr, nullptr};
    int size_ = 0;
};

namespace testing {
// Makes `count` buffer allocations of any Workspace fail, after letting the
// next `after` ones succeed.
void FailNextAllocations(int count, int after = 0);
}  // namespace testing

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

// --- Service functions (re-entrant: all state is in the arguments) --------

// Runs the reader of `in` alone (no normalising) into `out`. False for a
// format without reader.
// With `foreign`, what the reader cannot map is kept as foreign text.
bool RunReader(const tvx_telapai& module, const PropertyStore& properties, Format in,
               const void* input, int n, unsigned char* out, int capacity,
               ForeignText* foreign = nullptr);

// Compares the first `units` 16-bit units of two texts as bytes in storage
// order, each unit low byte first: -1, 0 or 1. A zero unit is never greater
// at either byte than a non-zero one, so the comparison ends at the shorter
// text's terminator at the latest.
int CompareStorageOrder(const char16_t* first, const char16_t* second, int units);

// Runs the reader of `in` into workspace buffer 0 (through buffer 1 and the
// normaliser where needed). The workspace must hold ScratchSize(n) bytes.
// With "TVX_KEY_FOREIGN" = "KEEP" the characters the reader cannot map are
// kept in workspace.foreign(), each with a kForeignMark in buffer 0.
// Returns false for a format without reader (after recording the fault) and
// when the memory for the foreign text is not there.
bool ReadWith(const tvx_telapai& module, const PropertyStore& properties, Workspace& workspace,
              Format in, const void* input, int n);

// Foreign text that an output format could not carry: how many characters,
// and the input offset (in input units) of the first of them.
struct ForeignTally {
    std::size_t count = 0;
    std::size_t firstOffset = 0;
};

// What the writer of `out` loses of the foreign text in `foreign`.
ForeignTally TallyForeignLoss(const ForeignText& foreign, Format out);

// Runs the writer of `out` over the TVXCODE text in workspace buffer 0 (as
// ReadWith left it) into `output`, with the foreign text in its place as far
// as the format carries it; buffer 2 is used. Returns the output length in
// characters of the output format's width; 0 (after recording the fault) for
// a format without writer. `quoteOpen`, when given, carries the Braille
// writer's open-quotation state in and out, for a text converted in parts.
// `loss`, when given, receives what the output could not carry of the foreign
// text (of the whole pivot, whatever the capacity); offsets count from the
// start of the input that ReadWith read.
int WriteWith(const tvx_telapai& module, const PropertyStore& properties,
              const Workspace& workspace, Format out, void* output, int capacity,
              bool* quoteOpen = nullptr, ForeignTally* loss = nullptr);

// The writer over a TVXCODE text with no foreign text: foreign marks in it
// are dropped by the writers (all but TVXCODE, which copies them).
int WriteWith(const tvx_telapai& module, const PropertyStore& properties,
              const unsigned char* pivot, Format out, void* output, int capacity,
              bool* quoteOpen = nullptr);

// ReadWith, then WriteWith: one whole conversion.
int ConvertWith(const tvx_telapai& module, const PropertyStore& properties, Workspace& workspace,
                Format in, const void* input, int n, Format out, void* output, int capacity,
                ForeignTally* loss = nullptr);

// Brings one string of n characters to zero-terminated collation code in
// `target` (room for workspace.wideCapacity() units), through workspace
// buffer 2 for its TVXCODE. The ISO 15919 readers' codes go to the
// collation-code writer unnormalised: a code without a collation value simply
// takes no part. False for a format the comparison does not accept. The
// workspace must hold ScratchSize(n) bytes.
bool ToCollationCode(const tvx_telapai& module, Workspace& workspace, Format format,
                     const void* text, int n, char16_t* target);

// Brings a string to collation code and compares the two byte images.
// The workspace must hold ScratchSize(max(a, b)) bytes. Returns -1, 0, 1;
// -1 for a format that the comparison does not accept.
int CompareWith(const tvx_telapai& module, Workspace& workspace, Format format1, const void* text1,
                int a, Format format2, const void* text2, int b);

// Replaces weekday, month and AM/PM names. The workspace must hold
// ScratchSize(length of input) bytes.
void ConvertDateNamesWith(const tvx_telapai& module, Workspace& workspace,
                          const unsigned char* input, int fromEnglish, unsigned char* output,
                          int capacity);

// Length of a text in characters of a format's width.
int FormatTextLength(Format format, const void* text);

// --- Service operations on the shared state (take the service mutex) ------

int ConvertText(const void* input, const char* inputFormat, void* output, const char* outputFormat,
                int capacity);
int CompareText(const void* text1, const char* format1, const void* text2, const char* format2);
void ConvertDateNames(const char* input, int fromEnglish, char* output, int capacity);
void SetPropertyValue(const char* key, const char* value);

extern const char kOutOfMemory[];

}  // namespace tvx
