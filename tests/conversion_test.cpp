#include "common/conversion.h"

#include <gtest/gtest.h>
TEST(Placeholder, Builds) {
    SUCCEED();
}
