// Test fixtures that send the diagnostic log to a fresh folder, so that a
// test can read the assertion records its code under test writes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "log_support.h"

namespace tvx::test {

using AssertLog = ScopedLogFolder;

class AssertLogTest : public ::testing::Test {
  protected:
    void SetUp() override { log_.emplace(); }
    void TearDown() override { log_.reset(); }

    // Everything the log holds so far ("" when nothing was written).
    std::string LogText() const { return log_->Contents(); }

    static std::string AssertRecord(const char* unit, int line) {
        return "{ASSERT} " + std::string(unit) + " Ln: " + std::to_string(line) + " ";
    }

  private:
    std::optional<ScopedLogFolder> log_;
};

}  // namespace tvx::test
