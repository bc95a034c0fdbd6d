// The test program's entry point. Some checks need a process of their own,
// since the DLL keeps the named mutex open until its process ends: the
// program then runs itself again in a probe mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/windows/windows_test_support.h"

namespace tvx::wintest {
namespace {

int freshProbeResult = -1;

bool NamedMutexExists() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kNamedMutex);
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
}

// In a process that has not loaded the DLL and with no other program of the
// product family running: loading creates the named mutex; it stays after
// the DLL is unloaded.
int ProbeFreshProcess() {
    if (NamedMutexExists()) return 1;
    HMODULE module = LoadLibraryW(DllPath().c_str());
    if (!module) return 2;
    if (!NamedMutexExists()) return 3;
    FreeLibrary(module);
    if (GetModuleHandleW(L"tvx_didazo.dll")) return 4;
    if (!NamedMutexExists()) return 5;
    return 0;
}

// With the named mutex already held by another process (the parent), the
// DLL opens it and starts normally.
int ProbeExistingMutex() {
    if (!NamedMutexExists()) return 1;
    Library library;
    if (!library.handle()) return 2;
    char output[16] = {};
    if (library.TvxConvert("dp", "TVXCODE", output, "TVXCODE", sizeof output) != 2) return 3;
    return std::strcmp(output, "dp") == 0 ? 0 : 4;
}

}  // namespace

int RunProbe(const wchar_t* mode) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return RunProgram(program, mode);
}

int FreshProcessProbeResult() {
    return freshProbeResult;
}

}  // namespace tvx::wintest

int main(int argc, char** argv) {
    using namespace tvx::wintest;
    if (argc == 2 && std::strcmp(argv[1], "--probe-fresh") == 0) return ProbeFreshProcess();
    if (argc == 2 && std::strcmp(argv[1], "--probe-existing") == 0) return ProbeExistingMutex();
    // Before this process loads the DLL for the first time.
    freshProbeResult = RunProbe(L"--probe-fresh");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
