// A client that links the DLL through its import library, as a C or C++
// program of the product family would: the declarations of the public header
// (stdcall on 32-bit) must meet the DLL's plain export names. Calls the five
// functions, prints the path of the DLL that the loader found and exits with
// the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "include/tvx_didazo.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("import check failed: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    char version[24] = {};
    TvxGetAppVersion(version);
    const char* expected =
        sizeof(void*) == 8 ? "Tarvex_10.10.800(64bit)" : "Tarvex_10.10.800(32bit)";
    Check(std::strcmp(version, expected) == 0, "TvxGetAppVersion");

    char output[16] = {};
    const int length = TvxConvert("no", "TVXCODE", output, "TVXCODE", sizeof output);
    Check(length == 2 && std::strcmp(output, "dp") == 0, "TvxConvert");
    const wchar_t telugu[] = L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41";
    Check(TvxCompare("telugu", "ZAVUZORU", telugu, "UNICODE") == 0, "TvxCompare, equal");
    Check(TvxCompare("telu", "ZAVUZORU", "telugu", "ZAVUZORU") == -1, "TvxCompare, ordered");

    char date[64] = {};
    TvxDateConvert("Monday, 5 March 2018", 1, date, sizeof date);
    Check(std::strcmp(date, "sOmavAraM, 5 mArci 2018") == 0, "TvxDateConvert");

    // A property that no conversion of these formats reads leaves them as they were.
    TvxSetProperty("TVX_KEY_BRL_NEMETH", "TRUE");
    Check(TvxConvert("no", "TVXCODE", output, "TVXCODE", sizeof output) == 2, "TvxSetProperty");

    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"tvx_didazo.dll"), path, MAX_PATH);
    std::printf("loaded: %ls\n", path);
    return failures;
}
