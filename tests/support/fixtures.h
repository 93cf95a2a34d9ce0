// Small helpers shared by the host tests of scripts and loading.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/text.h"

// The content of a fixture script in tests/fixtures/scripts (a failure when it is missing).
inline std::string ScriptFixture(const std::string& name) {
    std::ifstream in(std::string(VUINST_FIXTURES) + "/scripts/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A list as "a|b|c", for comparing a whole list in one expectation.
inline std::string Join(const CTextList& list) {
    std::string out;
    for (const std::string& item : list) out += (out.empty() ? "" : "|") + item;
    return out;
}
