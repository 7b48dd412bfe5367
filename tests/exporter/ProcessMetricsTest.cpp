// The process_* metrics: Linux's /proc texts read right, whatever the
// program's name, and the figures of this very process plausible.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "exporter/Exposition.h"
#include "exporter/ProcessMetrics.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The cases that carry `tail` differ only in the head, so the expected numbers stay the same.
// Taking the first ")" as the end of the name would fail on "(a) b (c)": the fields would shift by
// two and starttime would come out as 17 instead of 987654.
TEST(ProcessMetrics, ProcStatIsReadFromAfterTheName) {
    // Fields 1 to 24 of proc(5), starttime 22, vsize 23, rss 24.
    const std::string tail =
        " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 1052672 2500 "
        "18446744073709551615 1 1 0 0\n";
    struct Case {
        std::string stat;
        bool read;
        const char* why;
    };
    const Case cases[] = {
        {"4242 (zorbalin-export)" + tail, true, "the usual"},
        {"4242 (a) b (c)" + tail, true, "a name with spaces and parentheses"},
        {"4242 (zorbalin-export) S 1 2 3\n", false, "cut short"},
        {"4242 zorbalin-export" + tail, false, "no name in parentheses"},
    };
    for (const Case& c : cases) {
        const std::optional<ProcStat> stat = ParseProcStat(c.stat);
        // ASSERT ends the whole test at the first case with the wrong outcome; the refused texts
        // then have no value to look into.
        ASSERT_EQ(stat.has_value(), c.read) << c.why;
        if (stat) {
            EXPECT_EQ(stat->startTicks, 987654) << c.why;
            EXPECT_EQ(stat->virtualBytes, 1052672) << c.why;
            EXPECT_EQ(stat->residentPages, 2500) << c.why;
        }
    }
    // The btime line is found by its key among other lines; a text without one gives nullopt
    // rather than 0, which would pass for a real time.
    EXPECT_EQ(ParseBootTime("cpu  1 2 3\nintr 5\nbtime 1797300000\nprocesses 9\n"), 1797300000);
    EXPECT_EQ(ParseBootTime("cpu  1 2 3\n"), std::nullopt);
}

TEST(ProcessMetrics, WhatIsNotKnownIsLeftOut) {
    // The figures not set here stay empty optionals, and an empty one must yield no line at all,
    // not a zero.
    ProcessFigures figures;
    figures.cpuSeconds = 1.5;
    figures.openFds = 12;
    Exposition out;
    WriteProcessMetrics(figures, out);
    EXPECT_THAT(out.text(), HasSubstr("# TYPE process_cpu_seconds_total counter\n"
                                      "process_cpu_seconds_total 1.5\n"));
    // The line breaks on both sides pin a whole sample line, so neither a longer name nor a value
    // such as 120 can match.
    EXPECT_THAT(out.text(), HasSubstr("\nprocess_open_fds 12\n"));
    EXPECT_THAT(out.text(), Not(HasSubstr("process_max_fds"))) << "as on Windows";
}

#ifdef __linux__
TEST(ProcessMetrics, ThisProcessIsSeen) {
    const ProcessFigures figures = ReadProcessFigures();
    // The figures are dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(figures.cpuSeconds && figures.residentBytes && figures.virtualBytes &&
                figures.openFds && figures.maxFds && figures.startTimeSeconds);
    EXPECT_GE(*figures.cpuSeconds, 0);
    EXPECT_GT(*figures.residentBytes, 1024 * 1024) << "a running test program";
    // Resident pages are the part of the mapped memory that is in RAM, so they cannot outgrow the
    // virtual size.
    EXPECT_GE(*figures.virtualBytes, *figures.residentBytes);
    EXPECT_GE(*figures.openFds, 3) << "standard input, output and error at least";
    EXPECT_GE(*figures.maxFds, *figures.openFds);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The extra second leaves room for rounding in the start time.
    EXPECT_LE(*figures.startTimeSeconds, now + 1);
    EXPECT_GT(*figures.startTimeSeconds, now - 24 * 3600) << "started within the day";
}
#endif

}  // namespace
