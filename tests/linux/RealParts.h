#pragma once
// Tests on real parts run wherever the machine can provide them. Where it
// cannot, they skip with one line saying why, unless TESSARY_REQUIRE_REAL_PARTS
// is set (as CI does), which turns that line into a failure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#define TESSARY_NEED_REAL_PARTS(reasonExpr)                                  \
  do {                                                                       \
    const std::string tessaryReason_ = (reasonExpr);                         \
    if (!tessaryReason_.empty()) {                                           \
      if (std::getenv("TESSARY_REQUIRE_REAL_PARTS")) GTEST_FAIL() << tessaryReason_; \
      GTEST_SKIP() << tessaryReason_;                                        \
    }                                                                        \
  } while (false)
