#include <gtest/gtest.h>

#include "base/envblock_win.h"

namespace {

using namespace std::string_literals;

TEST(EnvironmentBlock, OverridesIgnoringCaseAndSortsAsWindowsExpects) {
    // Unsorted on purpose; "=C:" is the hidden current folder of drive C.
    const std::wstring inherited =
        L"zeta=1\0TW_PROBE=alt\0=C:=C:\\x\0A_B=2\0Path=C:\\bin\0AB=3\0\0"s;
    const std::wstring block = base::environmentBlock(
        inherited.c_str(), {{"TW_PROBE", "eins"}, {"Tw_Other", "x"}, {"tw_probe", "neu ü"}});
    // Upper-case order, as Windows sorts: "AB" before "A_B" ('_' comes after the letters).
    EXPECT_EQ(
        block,
        L"=C:=C:\\x\0AB=3\0A_B=2\0Path=C:\\bin\0Tw_Other=x\0tw_probe=neu \u00fc\0zeta=1\0\0"s);
}

TEST(EnvironmentBlock, EmptyBlockHasBothTerminators) {
    EXPECT_EQ(base::environmentBlock(nullptr, {}), L"\0\0"s);
    EXPECT_EQ(base::environmentBlock(nullptr, {{"A", ""}}), L"A=\0\0"s);
}

}  // namespace
