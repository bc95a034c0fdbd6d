// The library as a real caller sees it: loaded with dlopen, five C exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

using ConvertFn = int (*)(const void*, const char*, void*, const char*, int);
using CompareFn = int (*)(const void*, const char*, const void*, const char*);
using DateFn = void (*)(const char*, int, char*, int);
using SetPropertyFn = void (*)(const char*, const char*);
using VersionFn = void (*)(char*);

class LoadedLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        handle_ = dlopen(TVX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle_) {
            EXPECT_EQ(dlclose(handle_), 0);
        }
    }
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }
    void* handle_ = nullptr;
};

TEST_F(LoadedLibrary, ConvertsTvxcodeWithNoOtherCallFirst) {
    auto convert = Get<ConvertFn>("TvxConvert");
    ASSERT_NE(convert, nullptr);
    const char pivot[] = {122, 100, char(170), 70, 0};
    char out[16];
    EXPECT_EQ(convert(pivot, "tvxcode", out, "TVXCODE", sizeof out), 3);
    EXPECT_EQ(std::string(out), std::string("\x7a\x64\x46"));
    EXPECT_EQ(convert(pivot, "TVXCODE", out, "TVXCODE", 0), 20 * 4 + 4096);
}

TEST_F(LoadedLibrary, AllFiveExportsAnswer) {
    auto compare = Get<CompareFn>("TvxCompare");
    auto date = Get<DateFn>("TvxDateConvert");
    auto setProperty = Get<SetPropertyFn>("TvxSetProperty");
    auto version = Get<VersionFn>("TvxGetAppVersion");
    ASSERT_TRUE(compare && date && setProperty && version);
    char text[32];
    version(text);
    EXPECT_STREQ(text, "Tarvex_10.10.800(64bit)");
    setProperty("TVX_KEY_BRL_NEMETH", "TRUE");
    EXPECT_EQ(compare("", "TVXCODE", "", "TVXCODE"), 0);
    char out[8] = {'x'};
    date("", 1, out, sizeof out);
    EXPECT_EQ(out[0], 0);
}

// The C functions are the five of the C API; everything else the library
// exports belongs to the C++ API's namespace.
TEST(SharedLibrary, ExportsTheFiveFunctionsAndTheCxxApiOnly) {
    const std::string command = std::string("nm -DC --defined-only '") + TVX_LIBRARY_PATH + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> cFunctions;
    std::set<std::string> others;
    char line[2048];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.size() < 20) continue;
        const char kind = text[17];
        if (kind != 'T' && kind != 'D' && kind != 'B' && kind != 'R') continue;
        const std::string name = text.substr(19);
        if (name.find("::") == std::string::npos && name.find(' ') == std::string::npos) {
            cFunctions.insert(name);
        } else {
            others.insert(name);
        }
    }
    const std::set<std::string> expected = {"TvxCompare", "TvxConvert", "TvxDateConvert",
                                            "TvxGetAppVersion", "TvxSetProperty"};
    EXPECT_EQ(cFunctions, expected);
    for (const auto& name : others) {
        const bool inApi = name.rfind("tvx_didazo::", 0) == 0 ||
                           name.rfind("typeinfo for tvx_didazo::", 0) == 0 ||
                           name.rfind("typeinfo name for tvx_didazo::", 0) == 0 ||
                           name.rfind("vtable for tvx_didazo::", 0) == 0;
        EXPECT_TRUE(inApi) << name;
    }
}

}  // namespace
