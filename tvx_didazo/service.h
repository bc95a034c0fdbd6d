// The service operations behind the exported functions and the automation
// object: they run on the module's one shared scratch workspace and property
// store, under the service mutex. The callers have parsed the format names.
#pragma once

#include "tvx_didazo/formats.h"

namespace tvx {

int ConvertText(const void* input, Format in, void* output, Format out, int capacity);
int CompareText(const void* text1, Format format1, const void* text2, Format format2);
void ConvertDateNames(const char* input, int fromEnglish, char* output, int capacity);
void SetPropertyValue(const char* key, const char* value);

extern const char kOutOfMemory[];

}  // namespace tvx
