// The orbit tests' data files in tests/data/, read whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

inline std::string readTestData(const std::string &name) {
    std::ifstream in(std::string(TWOSTAR_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
