// What tests need from the machine (sample cards, trained dictionaries,
// fonts, codecs). On a developer's machine a missing prerequisite skips the
// test; under CI (CI=true) it fails it, so that a suite cannot pass without
// having run.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ExecutablePath.h"
#include "platform/ModuleLoader.h"

namespace testenv {

inline bool RunningInCi() {
    const char *ci = std::getenv("CI");
    return ci != nullptr && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

// The dictionaries the build trained, in <build>/data/ beside bin/.
inline std::string BuildDataFolder() { return ExecutableFolder() + "../data/"; }

// Whether the real classifier can run: the build's dictionary, and the
// classifier module beside the test program.
inline bool HaveBuildClassifier() {
    return std::ifstream(BuildDataFolder() + "pntTVPENPDAKX.lib").good() &&
           std::ifstream(ExecutableFolder() + ModuleFileName("GlyphCore")).good();
}

}  // namespace testenv

// Skips the current test, or fails it under CI. Use like GTEST_SKIP():
//   if (!cards) KX_SKIP_UNLESS_CI() << "no sample cards";
#define KX_SKIP_UNLESS_CI()                                                        \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, "Prerequisite missing",            \
                             ::testenv::RunningInCi()                                \
                                 ? ::testing::TestPartResult::kFatalFailure          \
                                 : ::testing::TestPartResult::kSkip)
