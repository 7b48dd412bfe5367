#include <gtest/gtest.h>

#include "base/UtcTime.h"

namespace {

using namespace std::chrono;

TEST(UtcTime, EachFormOfOneMoment) {
    // 2026-12-15 03:04:05.678 UTC.
    const system_clock::time_point time = sys_days{2026y / 12 / 15} + 3h + 4min + 5s + 678ms;
    struct Case {
        UtcForm form;
        const char* text;
    };
    const Case cases[] = {
        {UtcForm::Milliseconds, "2026-12-15T03:04:05.678Z"},
        {UtcForm::Seconds, "2026-12-15T03:04:05Z"},
        {UtcForm::Readable, "2026-12-15 03:04:05"},
        {UtcForm::FileName, "20261215-030405"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtcTimeText(time, c.form), c.text);
    }
}

TEST(UtcTime, SecondsAreCutNotRounded) {
    EXPECT_EQ(UtcTimeText(sys_days{2026y / 12 / 15} + 3h + 4min + 5s + 600ms, UtcForm::Readable),
              "2026-12-15 03:04:05");
    EXPECT_EQ(UtcTimeText(sys_days{2026y / 12 / 31} + 23h + 59min + 59s + 999ms, UtcForm::Seconds),
              "2026-12-31T23:59:59Z")
        << "the last millisecond of a year stays in it";
    EXPECT_EQ(UtcTimeText(sys_days{2027y / 1 / 2} + 7ms, UtcForm::Milliseconds),
              "2027-01-02T00:00:00.007Z");
}

}  // namespace
