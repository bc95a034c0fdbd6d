/*
 * Converts text between formats by way of one pivot code: ReadWith turns the input into pivot text
 * in workspace buffer 0, and WriteWith turns that into the output format. Characters the pivot
 * cannot hold travel beside it in the workspace's ForeignText and are put back, re-coded or
 * dropped according to what the output format carries. ConvertText, CompareText, ConvertDateNames
 * and SetPropertyValue share one module object, built at load, and hold its service mutex while
 * they use its scratch buffers and properties. Those that need scratch grow it to fit the input
 * before working. A failed start leaves the mutex null, and these calls then return early.
 */
#include "tvx_didazo/tvx_didazo.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/diag_log.h"
#include "common/tvxcode.h"

namespace tvx {

namespace {
constexpr const char* kSourceUnit = "tvx_didazo/tvx_didazo";
// Passed to ReportAssert together with kSourceUnit, so that a format without a reader and one
// without a writer give different records.
constexpr int kRecordNoReader = 337;
constexpr int kRecordNoWriter = 377;

// Counters set by FailNextAllocations and used up by AllocateBuffer: first
// allocationsBeforeFailing requests go through normally, then failingAllocations requests return
// null. Both are atomic because allocations may come from several threads.
std::atomic<int> failingAllocations{0};
std::atomic<int> allocationsBeforeFailing{0};

// Returns a zeroed block from calloc, which the caller releases with std::free, or null on
// failure. With counters of 1 failure after 2 successes, the first two calls succeed, the third
// returns null and the fourth allocates normally again.
unsigned char* AllocateBuffer(int size) {
    int before = allocationsBeforeFailing.load();
    while (before > 0) {
        // A failed exchange reloads `before` with the current count, so the loop tests again and
        // two threads cannot use up the same unit.
        if (allocationsBeforeFailing.compare_exchange_weak(before, before - 1)) {
            return static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size), 1));
        }
    }
    int pending = failingAllocations.load();
    while (pending > 0) {
        if (failingAllocations.compare_exchange_weak(pending, pending - 1)) return nullptr;
    }
    return static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size), 1));
}

// Holds the mutex for the lifetime of a scope, so that the early returns of the entry points
// release it too. It keeps a reference, so the mutex must outlive the guard.
class LockGuard {
  public:
    explicit LockGuard(platform::Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~LockGuard() { mutex_.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    platform::Mutex& mutex_;
};

void StoreEmpty(Format format, void* output) {
    if (!output) return;
    if (IsWideFormat(format)) {
        static_cast<char16_t*>(output)[0] = 0;
    } else {
        static_cast<unsigned char*>(output)[0] = 0;
    }
}

// Stores a message as text of the output format's width, cut to the capacity.
void StoreMessage(Format format, void* output, int capacity, const char* message) {
    if (!output || capacity <= 0) return;
    const int length = static_cast<int>(std::strlen(message));
    // One unit is kept for the terminator. The 14 characters of kOutOfMemory with a capacity of 8
    // give n = 7, and the zero goes to index 7.
    const int n = length < capacity - 1 ? length : capacity - 1;
    if (IsWideFormat(format)) {
        auto* wide = static_cast<char16_t*>(output);
        // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into a 0xFFxx
        // unit where char is signed.
        for (int i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(message[i]);
        wide[n] = 0;
    } else {
        auto* narrow = static_cast<unsigned char*>(output);
        std::memcpy(narrow, message, static_cast<std::size_t>(n));
        narrow[n] = 0;
    }
}

// Makes sure the module's tables exist before anything else of the library
// may use the log, so that the log outlives the module object.
struct LogBeforeModule {
    LogBeforeModule() { DiagnosticLog::Instance(); }
};

}  // namespace

// Plain ASCII, because StoreMessage widens it byte by byte for the wide formats.
const char kOutOfMemory[] = "Out of memory.";

namespace testing {
// Makes `count` buffer allocations fail once `after` of them have succeeded. A count of zero or
// less clears both effects, since `after` is then stored as 0. Grow asks for three buffers at a
// time, so an `after` of 1 or 2 tests a failure in the middle of a set.
void FailNextAllocations(int count, int after) {
    allocationsBeforeFailing.store(count > 0 ? after : 0);
    failingAllocations.store(count);
}
}  // namespace testing

// Size of one scratch buffer for a text of n units: 20 per unit plus 4096, so 100 units give 6096.
// The sum is made in long long and saturates: from n = 107373978 on the result is INT_MAX, which
// Grow refuses. A negative n counts as 0.
int ScratchSize(long long n) {
    if (n < 0) n = 0;
    const long long size = 20 * n + 4096;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// --- Workspace -------------------------------------------------------------

Workspace::~Workspace() {
    Free();
}

// Starts afresh: the old buffers and the foreign text are released first, so a failure leaves the
// workspace empty with size 0. Grow, in contrast, keeps the old buffers when it fails.
bool Workspace::Allocate(int size) {
    Free();
    if (!Grow(size)) return false;
    return true;
}

// Makes the three buffers at least `size` long, all or none. New buffers are zeroed and the old
// contents are not copied, so pointers and text taken from buffer() before a call that grows are
// no longer valid. The foreign text is left as it is.
bool Workspace::Grow(int size) {
    // A workspace that is large enough is kept, contents included; it never shrinks here. The
    // buffer test makes an empty workspace allocate even for size 0.
    if (size <= size_ && buffers_[0]) return true;
    // INT_MAX is what ScratchSize saturates to: a text longer than the int
    // sizes can serve, which buffers of that size would cut. A 32-bit process
    // never gets them anyway; a 64-bit one must not convert part of the text.
    if (size == INT_MAX) return false;
    // The new set is completed before the old one is touched, so a failure leaves buffers_ and
    // size_ matching each other.
    unsigned char* fresh[3] = {nullptr, nullptr, nullptr};
    for (auto& buffer : fresh) {
        buffer = AllocateBuffer(size);
        if (!buffer) {
            // Entries not reached yet are still null, and std::free ignores null.
            for (auto* allocated : fresh) std::free(allocated);
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        std::free(buffers_[i]);
        buffers_[i] = fresh[i];
    }
    size_ = size;
    return true;
}

// Can be called repeatedly: the pointers are nulled and the size is reset, so a later Grow
// allocates again.
void Workspace::Free() {
    for (auto& buffer : buffers_) {
        std::free(buffer);
        buffer = nullptr;
    }
    size_ = 0;
    foreign_.Release();
}

// --- Module object -----------------------------------------------------------

tvx_telapai::tvx_telapai() = default;

tvx_telapai::~tvx_telapai() {
    // ExitInstance clears ready_, so a module already shut down by ModuleHolder is not shut down a
    // second time here.
    if (ready_) ExitInstance();
}

// Returns false when the mutex or the scratch buffers cannot be had. Both failures leave
// serviceMutex null, which is what the entry points test. They come before StartComponentModule,
// so there is nothing to stop on those paths.
bool tvx_telapai::InitInstance() {
    platform::OpenProductRunningMutex("TarvexSoftwareIsRunningMutexName");
    serviceMutex = std::make_unique<platform::Mutex>();
    if (!serviceMutex->valid()) {
        // Without the service mutex the operations could not be serialised.
        serviceMutex.reset();
        return false;
    }
    if (!scratch.Allocate(kInitialScratchSize)) {
        serviceMutex.reset();
        return false;
    }
    platform::StartComponentModule();
    dateNames.Build();
    // CANDRABINDU is added to both ISO 15919 converters by hand, before their BuildTable runs. In
    // the Unicode one it is written as n followed by the combining breve U+0306.
    iso15919Ansi.Add(ByteSeq{CANDRABINDU}.view(), ByteSeq{0xD1}.view(), kBothDirections, kOrdered);
    iso15919_ansi::BuildTable(iso15919Ansi);
    static constexpr unsigned char kCandrabindu[] = {CANDRABINDU, 0};
    static constexpr char16_t kNWithBreve[] = {0x006E, 0x0306, 0};
    iso15919.AddEntry(kCandrabindu, kNWithBreve, kBothDirections);
    iso15919.BuildTable();
    braille.BuildTables();
    inscript.BuildTables();
    // Set last, so ready_ means that the tables are built and that ExitInstance has a component
    // module to stop.
    ready_ = true;
    return true;
}

int tvx_telapai::ExitInstance() {
    if (serviceMutex) {
        // Waits for an operation in progress on another thread to end.
        serviceMutex->Lock();
        // Released again before the reset, since a mutex must not be destroyed while it is held.
        serviceMutex->Unlock();
        serviceMutex.reset();
    }
    scratch.Free();
    platform::StopComponentModule();
    ready_ = false;
    return 0;
}

namespace {
// Built when the library is loaded, in the order: diagnostic log, module
// object (its converters fill their tables), start-up hook. Shut down when
// the library is unloaded.
struct ModuleHolder : LogBeforeModule {
    tvx_telapai module;
    // The result is not needed here: after a failure ready() stays false, so the destructor skips
    // ExitInstance, and the entry points find serviceMutex null.
    ModuleHolder() { module.InitInstance(); }
    ~ModuleHolder() {
        if (module.ready()) module.ExitInstance();
    }
};

ModuleHolder& Holder() {
    // A function-local static is built on first use, under the language's own locking. A call from
    // another unit's start-up code therefore gets a finished module whatever the order of
    // initialisation.
    static ModuleHolder holder;
    return holder;
}

// Loading the library starts the module.
[[maybe_unused]] const bool moduleStarted = (Holder(), true);
}  // namespace

tvx_telapai& Module() {
    return Holder().module;
}

// --- Hub ---------------------------------------------------------------------

int FormatTextLength(Format format, const void* text) {
    // The length is in units of the format, char16_t for the wide ones and bytes for the others,
    // without the terminator. Null counts as empty.
    if (!text) return 0;
    if (IsWideFormat(format)) return TextLength(static_cast<const char16_t*>(text));
    return TextLength(static_cast<const unsigned char*>(text));
}

// Sends the input to the reader of its format and puts the pivot code in `out`. Returns false for
// a format that has no reader, with `out` left empty. `foreign` is null when foreign text is not
// to be kept.
bool RunReader(const tvx_telapai& module, const PropertyStore& properties, Format in,
               const void* input, int n, unsigned char* out, int capacity, ForeignText* foreign) {
    // The same pointer seen both ways; each case below uses the view that matches the width of its
    // format.
    const auto* narrow = static_cast<const unsigned char*>(input);
    const auto* wide = static_cast<const char16_t*>(input);
    if (capacity > 0) out[0] = 0;
    switch (in) {
        case Format::Zavuzoru:
            module.zavuzoru.ToTvxCode(narrow, n, out, capacity, foreign);
            return true;
        case Format::TvxKbd:
            module.tvxKbd.ToTvxCode(narrow, n, out, capacity, foreign);
            return true;
        case Format::Inscript:
            module.inscript.ToTvxCode(properties, narrow, n, out, capacity, foreign);
            return true;
        case Format::TvxCode:
            NormaliseTvxCode(module.normaliser, narrow, n, out, capacity);
            return true;
        case Format::Ansi:
            module.glyph.ReadText(narrow, n, out, capacity, foreign);
            return true;
        case Format::Unicode:
            module.unicode.ReadText(wide, n, out, capacity, foreign);
            return true;
        case Format::CollCode:
            module.collCode.ReadText(wide, n, out, capacity, foreign);
            return true;
        case Format::Iso15919Ansi:
            iso15919_ansi::ReadText(module.iso15919Ansi, narrow, n, out, capacity, foreign);
            return true;
        case Format::Iso15919:
            module.iso15919.ReadText(wide, n, out, capacity, foreign);
            return true;
        case Format::Braille:
            return false;
    }
    return false;
}

// Reads n units of input into buffer 0 as terminated pivot text and records the foreign characters
// beside it. The workspace must already have its buffers, large enough for n. Returns false when
// the foreign list cannot be reserved or the format has no reader; buffer 0 is not to be used
// then.
bool ReadWith(const tvx_telapai& module, const PropertyStore& properties, Workspace& workspace,
              Format in, const void* input, int n) {
    unsigned char* pivot = workspace.buffer(0);
    unsigned char* second = workspace.buffer(1);
    const int size = workspace.size();
    pivot[0] = 0;
    ForeignText& foreign = workspace.foreign();
    // The workspace is reused between conversions, so characters recorded for the previous text
    // must go even when this one keeps none.
    foreign.Clear();
    // The TVXCODE reader drops nothing: what it does not know goes on to the
    // writer as it is.
    const bool keep = in != Format::TvxCode && KeepsForeignText(properties);
    if (keep && !foreign.Reserve(n)) return false;
    // These readers share their tables with other languages; their codes are
    // folded into Telugu ones on the way to the pivot.
    const bool normalise =
        in == Format::Inscript || in == Format::Iso15919Ansi || in == Format::Iso15919;
    if (!RunReader(module, properties, in, input, n, normalise ? second : pivot, size,
                   keep ? &foreign : nullptr)) {
        ReportAssert(kSourceUnit, kRecordNoReader, 0);
        return false;
    }
    // The reader wrote to buffer 1 so that source and target of this pass are separate buffers.
    // The -1 stands for reading up to the terminator.
    if (normalise) NormaliseTvxCode(module.normaliser, second, -1, pivot, size);
    // Comes last because the writers use the recorded positions as indexes into the finished
    // pivot, after any folding of codes.
    if (keep) foreign.Place(pivot);
    return true;
}

// Writes a whole pivot text without regard to foreign characters; the overload that takes a
// workspace deals with those. Returns the units written without the terminator, or 0 when the
// capacity is not positive or the format has no writer. `quoteOpen` matters to Braille alone.
int WriteWith(const tvx_telapai& module, const PropertyStore& properties,
              const unsigned char* pivot, Format out, void* output, int capacity, bool* quoteOpen) {
    auto* narrowOut = static_cast<unsigned char*>(output);
    auto* wideOut = static_cast<char16_t*>(output);
    switch (out) {
        case Format::Zavuzoru:
            module.zavuzoru.FromTvxCode(pivot, -1, narrowOut, capacity);
            break;
        case Format::TvxCode:
            // The pivot is already TVXCODE, so it is copied, cut to leave room for the zero. With
            // a capacity of 0, n would be -1 and turn into a huge size for memcpy, hence the test.
            if (capacity > 0) {
                const int length = TextLength(pivot);
                const int n = length < capacity - 1 ? length : capacity - 1;
                std::memcpy(narrowOut, pivot, static_cast<std::size_t>(n));
                narrowOut[n] = 0;
            }
            break;
        case Format::Ansi:
            module.glyph.WriteText(pivot, -1, narrowOut, capacity);
            break;
        case Format::Unicode:
            module.unicode.WriteText(pivot, -1, wideOut, capacity);
            break;
        case Format::CollCode:
            module.collCode.WriteText(pivot, -1, wideOut, capacity);
            break;
        case Format::Iso15919Ansi:
            iso15919_ansi::WriteText(module.iso15919Ansi, pivot, -1, narrowOut, capacity);
            break;
        case Format::Iso15919:
            module.iso15919.WriteText(pivot, -1, wideOut, capacity);
            break;
        case Format::Braille:
            module.braille.WriteText(properties, pivot, narrowOut, capacity, quoteOpen);
            break;
        case Format::TvxKbd:
        case Format::Inscript:
            ReportAssert(kSourceUnit, kRecordNoWriter, 0);
            return 0;
    }
    return capacity > 0 ? FormatTextLength(out, output) : 0;
}

namespace {

// What an output format can carry of foreign text.
enum class ForeignCarry { kEverything, kPrintableAscii, kDigitsAndLetters, kNothing };

// This table decides both how WriteWith treats foreign characters and what TallyForeignLoss
// counts, so the two agree. Formats not named, such as TvxCode and Ansi, carry nothing.
ForeignCarry CarryOf(Format out) {
    switch (out) {
        case Format::Unicode:
        case Format::CollCode:
        case Format::Iso15919:
            return ForeignCarry::kEverything;
        case Format::Zavuzoru:
        case Format::Iso15919Ansi:
            return ForeignCarry::kPrintableAscii;
        case Format::Braille:
            return ForeignCarry::kDigitsAndLetters;
        default:
            return ForeignCarry::kNothing;
    }
}

bool IsAsciiDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

bool IsAsciiLetter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// The text is one character in UTF-16. A character outside the basic plane takes two units, so the
// size test rejects it for the narrow formats, and a single unit such as 0x00E9 fails the range
// test.
bool Carries(ForeignCarry carry, std::u16string_view text) {
    switch (carry) {
        case ForeignCarry::kEverything:
            return true;
        case ForeignCarry::kPrintableAscii:
            return text.size() == 1 && text[0] >= 0x20 && text[0] <= 0x7E;
        case ForeignCarry::kDigitsAndLetters:
            return text.size() == 1 && (IsAsciiDigit(text[0]) || IsAsciiLetter(text[0]));
        case ForeignCarry::kNothing:
            return false;
    }
    return false;
}

// The writers that take foreign text between their parts: a stretch of the
// pivot between two foreign characters, `length` codes. Returns the codes
// consumed, fewer than `length` when the output was full.
int WriteStretch(const tvx_telapai& module, const unsigned char* code, int length, Format out,
                 void* output, int capacity) {
    auto* narrowOut = static_cast<unsigned char*>(output);
    auto* wideOut = static_cast<char16_t*>(output);
    switch (out) {
        case Format::Zavuzoru:
            return module.zavuzoru.FromTvxCode(code, length, narrowOut, capacity);
        case Format::Unicode:
            return module.unicode.WriteText(code, length, wideOut, capacity);
        case Format::CollCode:
            return module.collCode.WriteText(code, length, wideOut, capacity);
        case Format::Iso15919Ansi:
            return iso15919_ansi::WriteText(module.iso15919Ansi, code, length, narrowOut, capacity);
        case Format::Iso15919:
            return module.iso15919.WriteText(code, length, wideOut, capacity);
        // The caller, WriteAroundForeign, is used for formats that carry everything or printable
        // ASCII, and those all have a case above.
        default:
            return 0;
    }
}

// Telugu digits as ASCII ones, in text the Unicode writer wrote.
void UseAsciiDigits(char16_t* text, int length) {
    for (int i = 0; i < length; ++i) {
        // U+0C66 to U+0C6F are the Telugu digits 0 to 9: 0x0C69 gives '0' + 3, which is '3'.
        if (text[i] >= 0x0C66 && text[i] <= 0x0C6F)
            text[i] = static_cast<char16_t>(u'0' + text[i] - 0x0C66);
    }
}

// Writes the pivot stretch by stretch, each foreign character between them as
// it is when the format carries it. The output ends at the first stretch or
// character that does not fit, so a smaller capacity gives a prefix.
int WriteAroundForeign(const tvx_telapai& module, const Workspace& workspace, Format out,
                       void* output, int capacity, bool asciiDigits) {
    // From here on `written` stays below `capacity`, so there is room for the terminator at every
    // point.
    if (capacity <= 0) return 0;
    const unsigned char* pivot = workspace.buffer(0);
    const ForeignText& foreign = workspace.foreign();
    const ForeignCarry carry = CarryOf(out);
    const bool wide = IsWideFormat(out);
    auto* narrowOut = static_cast<unsigned char*>(output);
    auto* wideOut = static_cast<char16_t*>(output);
    int written = 0;
    int start = 0;
    // Writes the stretch from `start` to `end` (-1: the terminator); false
    // when it did not fit.
    auto stretch = [&](int end) {
        const int length = end < 0 ? TextLength(pivot + start) : end - start;
        // Nothing lies between neighbouring foreign characters: with positions 4 and 5, the first
        // stretch is codes 0 to 3, and the second is empty because `start` is 5 as well.
        if (length == 0) return true;
        void* at = wide ? static_cast<void*>(wideOut + written) : narrowOut + written;
        const int consumed =
            WriteStretch(module, pivot + start, length, out, at, capacity - written);
        // The writer returns pivot codes consumed, not units produced, so the output length is
        // measured from the text it has just terminated.
        const int units = FormatTextLength(out, at);
        // Runs before `written` moves on, so it touches this stretch alone and leaves foreign
        // characters already written as they were. The flag is set for Unicode output only, where
        // the wide view is the right one.
        if (asciiDigits) UseAsciiDigits(wideOut + written, units);
        written += units;
        return consumed >= length;
    };
    bool full = false;
    for (const ForeignChar& c : foreign.chars()) {
        if (!stretch(c.pivot)) {
            full = true;
            break;
        }
        const std::u16string_view text = foreign.Text(c);
        // A character the format cannot carry is left out without ending the output; the text
        // after it goes on in the next stretch.
        if (Carries(carry, text)) {
            // The 1 is for the terminator. With capacity 5 and 3 units written, a one-unit
            // character still fits, while a surrogate pair would need 6 and ends the output, so a
            // pair is never split.
            if (written + static_cast<int>(text.size()) + 1 > capacity) {
                full = true;
                break;
            }
            for (char16_t unit : text) {
                if (wide) {
                    wideOut[written++] = unit;
                } else {
                    narrowOut[written++] = static_cast<unsigned char>(unit);
                }
            }
        }
        // A foreign character takes up one code in the pivot, whatever its length in UTF-16, and
        // that code is skipped.
        start = c.pivot + 1;
    }
    // After a part that did not fit, the rest must not be written, even if it is short enough, or
    // the output would no longer be a prefix.
    if (!full) stretch(-1);
    // Needed although the writers terminate their stretches: the output may end with a foreign
    // character, or hold nothing at all.
    if (wide) {
        wideOut[written] = 0;
    } else {
        narrowOut[written] = 0;
    }
    return written;
}

// The pivot as the Braille writer takes it (`braille`): an ASCII digit
// becomes the digit code, so that numbers follow one rule whatever their
// digits; a Latin letter becomes kForeignMark and the letter; what Braille
// cannot carry goes. Otherwise (the writers that carry nothing) every foreign
// character goes. Returns the copy, in workspace buffer 2.
const unsigned char* PivotForWriter(const Workspace& workspace, bool braille) {
    const unsigned char* pivot = workspace.buffer(0);
    unsigned char* copy = workspace.buffer(2);
    // A Latin letter adds two codes in one step. The last step starts at size - 3 at most, fills
    // up to size - 2 and leaves size - 1 for the terminator.
    const int last = workspace.size() - 2;
    const std::vector<ForeignChar>& chars = workspace.foreign().chars();
    std::size_t next = 0;
    int j = 0;
    for (int i = 0; pivot[i] != 0 && j < last; ++i) {
        // One pass is enough because the characters are listed in the order of their pivot
        // positions; `next` points at the first one not yet met.
        if (next < chars.size() && chars[next].pivot == i) {
            const std::u16string_view text = workspace.foreign().Text(chars[next++]);
            if (!braille || text.size() != 1) continue;
            if (IsAsciiDigit(text[0])) {
                // The ASCII digit '7' becomes DIGIT_0 + 7, the same code a Telugu seven has in the
                // pivot.
                copy[j++] = static_cast<unsigned char>(DIGIT_0 + (text[0] - u'0'));
            } else if (IsAsciiLetter(text[0])) {
                copy[j++] = kForeignMark;
                copy[j++] = static_cast<unsigned char>(text[0]);
            }
            continue;
        }
        copy[j++] = pivot[i];
    }
    copy[j] = 0;
    return copy;
}

}  // namespace

// Counts the foreign characters the output format cannot carry and notes the input offset of the
// first. It goes by format alone, so characters lost because the output was too small are not
// counted.
ForeignTally TallyForeignLoss(const ForeignText& foreign, Format out) {
    ForeignTally tally;
    const ForeignCarry carry = CarryOf(out);
    for (const ForeignChar& c : foreign.chars()) {
        if (Carries(carry, foreign.Text(c))) continue;
        if (tally.count == 0) tally.firstOffset = std::size_t(c.offset);
        ++tally.count;
    }
    return tally;
}

// Picks the way of writing for a workspace filled by ReadWith: straight from the pivot when
// nothing is foreign, stretch by stretch for formats that carry such characters, or from an
// adapted copy in buffer 2. `loss` may be null.
int WriteWith(const tvx_telapai& module, const PropertyStore& properties,
              const Workspace& workspace, Format out, void* output, int capacity, bool* quoteOpen,
              ForeignTally* loss) {
    const ForeignText& foreign = workspace.foreign();
    if (loss) *loss = TallyForeignLoss(foreign, out);
    const bool asciiDigits = out == Format::Unicode && WritesAsciiDigits(properties);
    // ASCII digits are put in by WriteAroundForeign, so a text without foreign characters takes
    // that way too when the property asks for them; it is then one single stretch.
    if (foreign.empty() && !asciiDigits) {
        return WriteWith(module, properties, workspace.buffer(0), out, output, capacity, quoteOpen);
    }
    switch (CarryOf(out)) {
        case ForeignCarry::kEverything:
        case ForeignCarry::kPrintableAscii:
            return WriteAroundForeign(module, workspace, out, output, capacity, asciiDigits);
        case ForeignCarry::kDigitsAndLetters:
            if (capacity > 0) {
                module.braille.WriteText(properties, PivotForWriter(workspace, true),
                                         static_cast<unsigned char*>(output), capacity, quoteOpen,
                                         true);
            }
            return capacity > 0 ? FormatTextLength(out, output) : 0;
        case ForeignCarry::kNothing:
            break;
    }
    return WriteWith(module, properties, PivotForWriter(workspace, false), out, output, capacity,
                     quoteOpen);
}

// Reads and then writes in the given workspace, taking no lock and growing no buffers; the caller
// sees to both. When reading fails it returns 0 and does not touch the output.
int ConvertWith(const tvx_telapai& module, const PropertyStore& properties, Workspace& workspace,
                Format in, const void* input, int n, Format out, void* output, int capacity,
                ForeignTally* loss) {
    // Cleared first, so that a failed read reports no loss instead of old figures.
    if (loss) *loss = {};
    if (!ReadWith(module, properties, workspace, in, input, n)) return 0;
    return WriteWith(module, properties, workspace, out, output, capacity, nullptr, loss);
}

// Returns the units written, or 0 for an unknown format name, a missing output, a failed start or
// lack of memory. In the last case the output holds kOutOfMemory, so a return of 0 does not mean
// that the output is empty.
int ConvertText(const void* input, const char* inputFormat, void* output, const char* outputFormat,
                int capacity) {
    const auto in = ParseFormatName(inputFormat ? inputFormat : "");
    const auto out = ParseFormatName(outputFormat ? outputFormat : "");
    if (!in || !out) return 0;
    // One zero char16_t ends a text of either width, so a null input reads as empty in every
    // format.
    static const char16_t kEmpty[1] = {0};
    if (!input) input = kEmpty;

    platform::SetConversionLocale();
    const int n = FormatTextLength(*in, input);
    StoreEmpty(*out, output);
    // A capacity of 0 asks for a buffer size: an input of 100 units gives 6096. It is answered
    // before the module is used, so it needs no lock.
    if (capacity == 0) return ScratchSize(n);
    if (!output || capacity < 0) return 0;

    tvx_telapai& module = Module();
    if (!module.serviceMutex) return 0;
    // Held until the conversion has returned, because the scratch buffers and the properties are
    // shared by all callers.
    LockGuard lock(*module.serviceMutex);
    const int needed = ScratchSize(n);
    // The foreign list is reserved here as well as in ReadWith, so that a shortage of memory is
    // met while the message can still be stored; a failure in ReadWith would give just an empty
    // output.
    if ((needed > module.scratch.size() && !module.scratch.Grow(needed)) ||
        (KeepsForeignText(module.properties) && !module.scratch.foreign().Reserve(n))) {
        StoreMessage(*out, output, capacity, kOutOfMemory);
        return 0;
    }
    return ConvertWith(module, module.properties, module.scratch, *in, input, n, *out, output,
                       capacity);
}

// Returns -1 for an unknown format name and 0 when the module did not start or the scratch cannot
// grow; otherwise the result is that of CompareWith. Null texts count as empty.
int CompareText(const void* text1, const char* format1, const void* text2, const char* format2) {
    const auto first = ParseFormatName(format1 ? format1 : "");
    const auto second = ParseFormatName(format2 ? format2 : "");
    if (!first || !second) return -1;
    static const char16_t kEmpty[1] = {0};
    if (!text1) text1 = kEmpty;
    if (!text2) text2 = kEmpty;

    platform::SetConversionLocale();
    const int a = FormatTextLength(*first, text1);
    const int b = FormatTextLength(*second, text2);

    tvx_telapai& module = Module();
    if (!module.serviceMutex) return 0;
    LockGuard lock(*module.serviceMutex);
    // The buffers are sized for the longer text: lengths 10 and 300 give 10096.
    const int needed = ScratchSize(a > b ? a : b);
    if (needed > module.scratch.size() && !module.scratch.Grow(needed)) return 0;
    return CompareWith(module, module.scratch, *first, text1, a, *second, text2, b);
}

void ConvertDateNames(const char* input, int fromEnglish, char* output, int capacity) {
    if (!output) return;
    // Emptied before the other checks, so that a null input or a failed start leaves an empty
    // string and not the caller's old text.
    output[0] = 0;
    if (!input) return;
    tvx_telapai& module = Module();
    if (!module.serviceMutex) return;
    LockGuard lock(*module.serviceMutex);
    // The Telugu side passes through the scratch buffers; grow them so that no
    // part of a long input is lost. Without them the output says why it is
    // empty, as a conversion's does.
    const int needed = ScratchSize(static_cast<long long>(std::strlen(input)));
    if (needed > module.scratch.size() && !module.scratch.Grow(needed)) {
        StoreMessage(Format::Zavuzoru, output, capacity, kOutOfMemory);
        return;
    }
    ConvertDateNamesWith(module, module.scratch, reinterpret_cast<const unsigned char*>(input),
                         fromEnglish, reinterpret_cast<unsigned char*>(output), capacity);
}

// A null key is ignored and a null value is stored as an empty string. The lock keeps a property
// from changing while a conversion on another thread is reading it.
void SetPropertyValue(const char* key, const char* value) {
    if (!key) return;
    tvx_telapai& module = Module();
    if (!module.serviceMutex) return;
    LockGuard lock(*module.serviceMutex);
    module.properties.Set(key, value ? value : "");
}

}  // namespace tvx
