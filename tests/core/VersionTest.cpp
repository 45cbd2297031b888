#include "core/Version.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

struct VersionCase {
    std::string candidate;
    std::string base;
    bool newer;
};

class VersionTable : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTable, ComparesAsDottedVersions) {
    const auto& c = GetParam();
    EXPECT_EQ(isVersion(c.candidate, c.base), c.newer) << '"' << c.candidate << "\" newer than \"" << c.base << '"';
}

std::string versionCaseName(const testing::TestParamInfo<VersionCase>& test) {
    return testsupport::caseName(test.index, test.param.candidate + "_vs_" + test.param.base);
}

INSTANTIATE_TEST_SUITE_P(
    Published, VersionTable,
    testing::Values(VersionCase{"1.10", "1.2", true}, VersionCase{"1.2", "1.10", false}, VersionCase{"1.0", "1", false},
                    VersionCase{"1", "1.0", false}, VersionCase{"1.2.0.0", "1.2", false}, VersionCase{"1.0.1", "1", true},
                    VersionCase{"2", "1.9.9", true}, VersionCase{"10", "9", true}, VersionCase{"1.2.3", "1.2.4", false},
                    VersionCase{"1.2.3", "1.2.3", false}, VersionCase{"", "1", false}, VersionCase{"1", "", true},
                    VersionCase{"", "", false}, VersionCase{"1..2", "1.2", false}, VersionCase{"1.2.", "1.2", false},
                    VersionCase{".1", "1", false}, VersionCase{"1.02", "1.2", false}, VersionCase{"+1", "1", false},
                    VersionCase{"V2", "1", false}, VersionCase{"1", "V2", true}, VersionCase{"1.2-beta", "1.2", false},
                    VersionCase{"1.2", "1.2-beta", true}, VersionCase{"1.-1", "1", false}, VersionCase{"1", "1.-1", true},
                    VersionCase{"1.99999999999999999999", "1.1", false}, VersionCase{" 1.2", "1.2", false}),
    versionCaseName);

INSTANTIATE_TEST_SUITE_P(
    Bounds, VersionTable,
    testing::Values(VersionCase{"9223372036854775807", "9223372036854775806", true},
                    // One past the top reads as 0, so it is older than anything positive.
                    VersionCase{"9223372036854775808", "1", false},
                    VersionCase{"-9223372036854775808", "-9223372036854775807", false},
                    VersionCase{"-9223372036854775807", "-9223372036854775808", true},
                    // One past the bottom reads as 0 too, which beats any negative value.
                    VersionCase{"-9223372036854775809", "-1", true},
                    VersionCase{"+9223372036854775807", "9223372036854775807", false},
                    VersionCase{"1.+-2", "1", false}, VersionCase{"1.2+", "1.2", false}, VersionCase{"-", "0", false}),
    versionCaseName);

INSTANTIATE_TEST_SUITE_P(
    Unicode, VersionTable,
    testing::Values(
        // A full stop with a combining acute accent is one character and does not split:
        // "1.\u0301 2" is the single piece "1.\u03012", which reads as 0.
        VersionCase{"1.\xCC\x81"
                    "2",
                    "0", false},
        VersionCase{"1", "1.\xCC\x81"
                         "2",
                    true},
        // Arabic-Indic digits are not ASCII digits.
        VersionCase{"\xD9\xA2", "1", false},
        // Invalid UTF-8 in a piece reads as 0 but keeps its neighbours.
        VersionCase{"2.\xFF", "1.5", true}, VersionCase{"\xC3.3", "0.2", true}, VersionCase{"\xE2\x82", "", false}),
    versionCaseName);

TEST(VersionComponents, KeepsInvalidPiecesInPlace) {
    EXPECT_EQ(versionComponents("1.x.3"), (std::vector<std::int64_t>{1, 0, 3}));
    EXPECT_EQ(versionComponents("..."), std::vector<std::int64_t>{});
    EXPECT_EQ(versionComponents("1.\xCC\x81"
                                "2.3"),
              (std::vector<std::int64_t>{0, 3}));
}

}  // namespace
}  // namespace kestrune
