#include "tvx_didazo/service.h"

#include <cstring>

#include "common/tvxcode.h"
#include "tvx_didazo/compare.h"
#include "tvx_didazo/date_names.h"
#include "tvx_didazo/hub.h"

namespace tvx {

namespace {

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
    const int n = length < capacity - 1 ? length : capacity - 1;
    if (IsWideFormat(format)) {
        auto* wide = static_cast<char16_t*>(output);
        for (int i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(message[i]);
        wide[n] = 0;
    } else {
        auto* narrow = static_cast<unsigned char*>(output);
        std::memcpy(narrow, message, static_cast<std::size_t>(n));
        narrow[n] = 0;
    }
}

}  // namespace

const char kOutOfMemory[] = "Out of memory.";

int ConvertText(const void* input, Format in, void* output, Format out, int capacity) {
    static const char16_t kEmpty[1] = {0};
    if (!input) input = kEmpty;

    platform::SetConversionLocale();
    const int n = FormatTextLength(in, input);
    StoreEmpty(out, output);
    if (capacity == 0) return ScratchSize(n);
    if (!output || capacity < 0) return 0;

    tvx_telapai& module = Module();
    if (!module.serviceMutex) return 0;
    LockGuard lock(*module.serviceMutex);
    const int needed = ScratchSize(n);
    if ((needed > module.scratch.size() && !module.scratch.Grow(needed)) ||
        (KeepsForeignText(module.properties) && !module.scratch.foreign().Reserve(n))) {
        StoreMessage(out, output, capacity, kOutOfMemory);
        return 0;
    }
    return ConvertWith(module, module.properties, module.scratch, in, input, n, out, output,
                       capacity);
}

int CompareText(const void* text1, Format first, const void* text2, Format second) {
    static const char16_t kEmpty[1] = {0};
    if (!text1) text1 = kEmpty;
    if (!text2) text2 = kEmpty;

    platform::SetConversionLocale();
    const int a = FormatTextLength(first, text1);
    const int b = FormatTextLength(second, text2);

    tvx_telapai& module = Module();
    if (!module.serviceMutex) return 0;
    LockGuard lock(*module.serviceMutex);
    const int needed = ScratchSize(a > b ? a : b);
    if (needed > module.scratch.size() && !module.scratch.Grow(needed)) return 0;
    return CompareWith(module, module.scratch, first, text1, a, second, text2, b);
}

void ConvertDateNames(const char* input, int fromEnglish, char* output, int capacity) {
    if (!output) return;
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

void SetPropertyValue(const char* key, const char* value) {
    if (!key) return;
    tvx_telapai& module = Module();
    if (!module.serviceMutex) return;
    LockGuard lock(*module.serviceMutex);
    module.properties.Set(key, value ? value : "");
}

}  // namespace tvx
