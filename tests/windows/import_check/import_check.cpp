// A client that links the DLL through its import library, as a C or C++
// program of the product family would: the stdcall declarations of the
// public header must meet the DLL's plain export names. Exit code 0 on success.
#include <cstdio>
#include <cstring>

#include "include/tvx_didazo.h"

int main() {
    char version[24] = {};
    TvxGetAppVersion(version);
    char output[8] = {};
    const int length = TvxConvert("no", "TVXCODE", output, "TVXCODE", sizeof output);
    const char* expected =
        sizeof(void*) == 8 ? "Tarvex_10.10.800(64bit)" : "Tarvex_10.10.800(32bit)";
    if (std::strcmp(version, expected) != 0 || length != 2 || std::strcmp(output, "dp") != 0) {
        std::printf("import check failed: version %s, length %d, output %s\n", version, length,
                    output);
        return 1;
    }
    return 0;
}
