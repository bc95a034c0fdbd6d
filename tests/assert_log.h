// Points the diagnostic log at a fresh folder for one test and reads back the
// assertion records written meanwhile.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/diag_log.h"

namespace tvx::test {

class AssertLog {
  public:
    AssertLog() {
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        char pattern[] = "/tmp/tvx_assert_log_XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) folder_ = made;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        DiagnosticLog::Instance().Reset();
    }
    ~AssertLog() {
        DiagnosticLog::Instance().Reset();
        if (hadOld_) {
            ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    AssertLog(const AssertLog&) = delete;
    AssertLog& operator=(const AssertLog&) = delete;

    std::string Text() const {
        const std::string path = DiagnosticLog::Instance().Path();
        if (path.empty()) return "";
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Has(const std::string& unit, int line) const {
        return Text().find("{ASSERT} " + unit + " Ln: " + std::to_string(line) + " ") !=
               std::string::npos;
    }
    bool HasAnyAssert() const { return Text().find("{ASSERT}") != std::string::npos; }

  private:
    std::string folder_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace tvx::test
