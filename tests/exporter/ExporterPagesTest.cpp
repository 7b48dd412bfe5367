// What a person reads from the exporter: the landing page (the version, the
// allowed targets with their links, the last probes, everything from a list
// or a server escaped) and the debug account of a probe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exporter/Exporter.h"
#include "exporter/LandingPage.h"
#include "exporter/ProbeDebug.h"
#include "exporter/ProbeFixture.h"
#include "exporter/RecentProbes.h"
#include "support/StatusReplyBuilder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(RecentProbes, KeepTheLastOnesNewestFirst) {
    RecentProbes recent;
    // Five more than fit, numbered from 0: the entries 0 to 4 are pushed out, 5 is the oldest left
    // and kKept + 4 the newest.
    for (std::size_t i = 0; i < RecentProbes::kKept + 5; ++i) {
        recent.add({.target = "h:" + std::to_string(i), .time = {}, .outcome = "success"});
    }
    const std::vector<RecentProbe> kept = recent.newestFirst();
    ASSERT_EQ(kept.size(), RecentProbes::kKept) << "bounded, however long the exporter runs";
    EXPECT_EQ(kept.front().target, "h:" + std::to_string(RecentProbes::kKept + 4));
    EXPECT_EQ(kept.back().target, "h:5");
}

TEST(LandingPage, EscapesWhatComesFromAListOrARequest) {
    struct Case {
        std::string text;
        std::string html;
        std::string query;
        const char* why;
    };
    // The same text is escaped in two ways: for HTML, where markup and quotes become entities, and
    // for a value in a link, where bytes become %XX. The colon stays in a link, while "&", "=" and
    // "#" must not, since they would start another parameter or end the query. "Łódź" has four
    // letters but seven bytes in UTF-8, and the six that belong to its three Polish letters are
    // encoded.
    const Case cases[] = {
        {"igi2.example.net:26001", "igi2.example.net:26001", "igi2.example.net:26001",
         "a plain target stays readable"},
        {"<script>&'\"", "&lt;script&gt;&amp;&#39;&quot;", "%3Cscript%3E%26%27%22",
         "markup, and the quotes that would end an attribute"},
        {"a b&debug=true#x", "a b&amp;debug=true#x", "a%20b%26debug%3Dtrue%23x",
         "a target cannot add parameters to its own link"},
        {"Łódź", "Łódź", "%C5%81%C3%B3d%C5%BA", "UTF-8 as bytes in a link"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeHtml(c.text), c.html) << c.why;
        EXPECT_EQ(EscapeQueryValue(c.text), c.query) << c.why;
    }
}

TEST(LandingPage, ShowsTheVersionTheTargetsAndTheLastProbes) {
    // The second name holds both markup and a Polish letter, so it checks the escaping and the
    // conversion to UTF-8 together.
    const TargetList targets({{.host = "igi2.example.net", .port = 26001, .name = "Polska 1"},
                              {.host = "10.0.0.2", .port = 26005, .name = PL("<b>Zły</b>")}});
    // The one recent probe is set at midnight plus one hour and took 12 ms, which the table's row
    // below must show as 01:00:00 and "12.0 ms".
    const std::string page = LandingPageHtml(
        {.version = "1.2.3",
         .targets = targets,
         .recent = {{.target = "10.0.0.2:26005",
                     .time = std::chrono::sys_days{std::chrono::December / 15 / 2026} + 1h,
                     .outcome = "port_unreachable",
                     .duration = 12ms}}});
    EXPECT_THAT(page, HasSubstr("1.2.3"));
    EXPECT_THAT(page, HasSubstr("href=\"metrics\""));
    EXPECT_THAT(page, HasSubstr("href=\"sd\""));
    EXPECT_THAT(page, HasSubstr("href=\"-/healthy\""));
    EXPECT_THAT(page, HasSubstr("<td>Polska 1</td>"));
    EXPECT_THAT(page, HasSubstr("&lt;b&gt;Zły&lt;/b&gt;")) << "a list's name is escaped";
    // Looks for the tag together with the name's first letter, because the page may use the same
    // tag itself.
    EXPECT_THAT(page, Not(HasSubstr("<b>Z"))) << "a list's name is escaped";
    // The links have no leading slash, so a browser resolves them against the address of the page
    // itself.
    EXPECT_THAT(page, HasSubstr("href=\"probe?target=igi2.example.net:26001\""));
    // The "&" between the two parameters is written as "&amp;" because the link stands inside an
    // HTML attribute; the browser turns it back.
    EXPECT_THAT(page, HasSubstr("href=\"probe?target=10.0.0.2:26005&amp;debug=true\""));
    EXPECT_THAT(page, HasSubstr("<td>2026-12-15 01:00:00</td><td>10.0.0.2:26005</td>"
                                "<td>port_unreachable</td><td>12.0 ms</td>"));

    // A default-constructed list means that there is no targets file, so the page has no servers
    // to list and must say that any target goes.
    const TargetList anyTarget;
    const std::string open =
        LandingPageHtml({.version = "1.2.3", .targets = anyTarget, .recent = {}});
    EXPECT_THAT(open, HasSubstr("Any target may be probed"));
    EXPECT_THAT(open, HasSubstr("No probe yet"));
}

TEST(LandingPage, ListsABoundedPartOfALongList) {
    // Seven servers more than the page shows, which is the number expected in "and 7 more".
    std::vector<ServerAddress> servers(kLandingPageTargets + 7);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        servers[i] = {.host = IntToText(static_cast<std::int64_t>(i)) + ".example.net",
                      .port = 26001,
                      .name = {}};
    }
    const TargetList targets(servers);
    const std::string page = LandingPageHtml({.version = "1", .targets = targets, .recent = {}});
    EXPECT_THAT(page, HasSubstr("<td>0.example.net:26001</td>"));
    // The hosts are numbered from 0, so the one numbered kLandingPageTargets is the first that
    // must be left out.
    EXPECT_THAT(page, Not(HasSubstr(std::to_string(kLandingPageTargets) + ".example.net")));
    EXPECT_THAT(page, HasSubstr("and 7 more"));
}

TEST(ProbeDebug, TheRawReplyReadsBackToItsBytes) {
    struct Case {
        std::string bytes;
        std::string text;
        const char* why;
    };
    // A backslash stays as it is unless it stands before what would read as an escape; then it
    // becomes \x5C, so the text can be turned back into bytes without doubt. The row with the NUL
    // passes its length, 4, as the literal alone would end after "a". The Windows-1250 literal is
    // split because the "d" after it is a hex digit.
    const Case cases[] = {
        {"\\hostname\\Polska 1", "\\hostname\\Polska 1", "the reply's backslashes as they are"},
        {"\xb3\xf3"
         "d\x9f",
         "\\xB3\\xF3d\\x9F", "Windows-1250 letters as their bytes"},
        {std::string("a\0\n\x7f", 4), "a\\x00\\x0A\\x7F",
         "control bytes, a line feed kept on one line"},
        {"\\x41", "\\x5Cx41", "a backslash that would read as an escape"},
        {"\\", "\\", "a backslash at the end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeReply(Text::FromBytes(c.bytes)), c.text) << c.why;
    }
}

TEST(ProbeDebug, TellsHowTheTimeoutCameFromTheScrapes) {
    struct Case {
        std::string header;
        std::chrono::milliseconds timeout;
        // Parts that must occur in the account, not the whole of it, so its other lines can change
        // without touching this table.
        std::vector<std::string> steps;
        const char* why;
    };
    // The default offset of 0.5 s and limit of 5 s apply: 60 s less 0.5 s is 59.5 s, cut to 5 s,
    // while 0.4 s is no longer than the offset and is halved to 0.2 s.
    const Case cases[] = {
        {"",
         5000ms,
         {"no X-Prometheus-Scrape-Timeout-Seconds header", "the probe waits 5 s"},
         "no header: the longest"},
        {"3",
         2500ms,
         {"X-Prometheus-Scrape-Timeout-Seconds: 3", "less --timeout-offset 0.5 s: 2.5 s",
          "at most --probe.timeout 5 s: the probe waits 2.5 s"},
         "the offset taken off"},
        {"0.4",
         200ms,
         {"not longer than --timeout-offset 0.5 s: half of it, 0.2 s", "the probe waits 0.2 s"},
         "a scrape shorter than the offset"},
        {"60",
         5000ms,
         {"less --timeout-offset 0.5 s: 59.5 s", "the probe waits 5 s"},
         "the longest bounds it"},
    };
    const ServerAddress server{.host = "h", .port = 26001, .name = {}};
    const ProbeTimeouts timeouts;
    for (const Case& c : cases) {
        // The time-out is worked out again from the same header before its account is read, so the
        // words and the real calculation cannot drift apart unnoticed.
        ASSERT_EQ(ProbeTimeout(c.header, timeouts), c.timeout) << c.why;
        // The account needs some result to tell of; a failure will do, as only the steps to the
        // time-out are checked.
        const QueryResult result = Failed(QueryFailure::NoAnswer, "silence");
        const ProbeReport probe{.result = result, .duration = c.timeout, .timeout = c.timeout};
        const std::string text = ProbeDebugText({.server = server,
                                                 .scrapeTimeoutHeader = c.header,
                                                 .timeouts = timeouts,
                                                 .probe = probe});
        for (const std::string& step : c.steps) {
            EXPECT_THAT(text, HasSubstr(step)) << c.why;
        }
    }
}

TEST(ExporterPages, ADebugProbeIsAProbeToldInWords) {
    // The query answers at once with a reply built in memory, so an allowed probe succeeds without
    // a server.
    Exporter exporter({.timeouts = {},
                       .maxConcurrentProbes = 4,
                       .playerMetrics = false,
                       .targets = TargetList({{.host = "allowed", .port = 26001, .name = {}}})},
                      [](const ServerAddress&, std::chrono::milliseconds) {
                          return Decoded(StatusReplyBuilder().build());
                      });
    const ExporterAnswer debug = exporter.debugProbe("allowed", "");
    EXPECT_EQ(debug.httpStatus, 200);
    EXPECT_EQ(debug.contentType, "text/plain; charset=utf-8");
    EXPECT_THAT(debug.body, HasSubstr("address: 192.0.2.10"));
    EXPECT_THAT(debug.body, HasSubstr("reply: "));
    EXPECT_THAT(debug.body, HasSubstr("server name: \"Zorbalin test server\""));
    // The account also holds the metrics of the probe, as whole lines.
    EXPECT_THAT(debug.body, HasSubstr("\nprobe_success 1\n"));
    EXPECT_EQ(exporter.debugProbe("other", "").httpStatus, 403)
        << "the targets file holds for an account too";
    // The second argument is the scrape time-out header. "soon" is no number, so the request is
    // refused although its target is allowed.
    EXPECT_EQ(exporter.debugProbe("allowed", "soon").httpStatus, 400);

    // Three debug probes were asked for, but two were refused, so the total is 1.
    EXPECT_THAT(exporter.metrics().body, HasSubstr("\nzorbalin_exporter_probes_total 1\n"))
        << "it sent a query, so it counts";
    const ExporterAnswer page = exporter.landingPage();
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_THAT(page.body, HasSubstr("<td>allowed:26001</td><td>success</td>"))
        << "the last probes, refusals apart";
    // The refused target must not appear among the last probes, or anyone could fill that table
    // with names of their own.
    EXPECT_THAT(page.body, Not(HasSubstr("<td>other:26001</td>")));
}

}  // namespace
