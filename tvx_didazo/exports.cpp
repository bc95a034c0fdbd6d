// The five exported functions of the library.
#include <cstdio>
#include <string>

#include "include/tvx_didazo.h"
#include "platform/platform.h"
#include "tvx_didazo/tvx_didazo.h"

namespace {
bool IsValid(const char* name) {
    return tvx::IsValidFormatName(name);
}
}  // namespace

extern "C" {

TVX_EXPORT int TVX_CALL TvxConvert(const void* input, const char* inputFormat, void* output,
                                   const char* outputFormat, int capacity) {
    if (!IsValid(inputFormat)) {
        tvx::platform::WriteConsole("Invalid input format.\r\n");
        return 0;
    }
    if (!IsValid(outputFormat)) {
        tvx::platform::WriteConsole("Invalid output format.\r\n");
        return 0;
    }
    return tvx::ConvertText(input, inputFormat, output, outputFormat, capacity);
}

TVX_EXPORT int TVX_CALL TvxCompare(const void* string1, const char* format1, const void* string2,
                                   const char* format2) {
    if (!IsValid(format1) || !IsValid(format2)) {
        tvx::platform::WriteConsole("Invalid data format.\r\n");
        return -1;
    }
    return tvx::CompareText(string1, format1, string2, format2);
}

TVX_EXPORT void TVX_CALL TvxDateConvert(const char* input, int fromEnglish, char* output,
                                        int capacity) {
    tvx::ConvertDateNames(input, fromEnglish, output, capacity);
}

TVX_EXPORT void TVX_CALL TvxSetProperty(const char* key, const char* value) {
    tvx::SetPropertyValue(key, value);
}

TVX_EXPORT void TVX_CALL TvxGetAppVersion(char* buffer) {
    if (!buffer) return;
    std::snprintf(buffer, 24, "Tarvex_%.2d.%.2d.%.3d(%s)", 10, 10, 800,
                  sizeof(void*) == 8 ? "64bit" : "32bit");
}

}  // extern "C"
