// A fixture that sends the diagnostic log to a fresh folder, so that a test
// can read the assertion records its code under test writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/diag_log.h"

namespace tvx::test {

class AssertLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_DATA_HOME");
        hadPrevious_ = previous != nullptr;
        if (previous) previous_ = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "tvx_log_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        DiagnosticLog::Instance().Reset();
    }

    void TearDown() override {
        DiagnosticLog::Instance().Reset();
        if (hadPrevious_) {
            ::setenv("XDG_DATA_HOME", previous_.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Everything the log holds so far ("" when nothing was written).
    std::string LogText() const {
        std::ifstream in(DiagnosticLog::Instance().Path());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string AssertRecord(const char* unit, int line) {
        return "{ASSERT} " + std::string(unit) + " Ln: " + std::to_string(line) + " ";
    }

  private:
    std::string folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace tvx::test
