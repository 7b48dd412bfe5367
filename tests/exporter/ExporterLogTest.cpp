// What the exporter logs, its answer to Prometheus' service discovery and
// the reload of its targets: what a log reader, Prometheus and an operator
// who edits the list get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "exporter/Exporter.h"
#include "exporter/ServiceDiscovery.h"
#include "exporter/TargetReload.h"
#include "logfmt/Log.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(ServiceDiscovery, EachListedServerIsATargetWithItsNameInUtf8) {
    // The third server equals the second but for the case of its letters, so it must not become a
    // target of its own. The first entry wins: the target keeps its empty labels and "Again"
    // appears nowhere.
    const TargetList list({{.host = "10.0.0.7", .port = 26005, .name = PL("Polski \"Łoś\"")},
                           {.host = "igi2.example.net", .port = 26001, .name = {}},
                           {.host = "IGI2.example.net", .port = 26001, .name = PL("Again")}});
    // The whole text is compared, so the order of the list counts too. A server without a name
    // gets an empty labels object, not a label with an empty value, and the quotes inside a name
    // are escaped for JSON.
    EXPECT_EQ(ServiceDiscoveryJson(list),
              "[\n"
              "  {\"targets\":[\"10.0.0.7:26005\"],\"labels\":{\"list_name\":\"Polski "
              "\\\"Łoś\\\"\"}},\n"
              "  {\"targets\":[\"igi2.example.net:26001\"],\"labels\":{}}\n"
              "]\n");
    EXPECT_EQ(ServiceDiscoveryJson(TargetList()), "[]\n") << "no list: nothing to scrape";
    EXPECT_EQ(ServiceDiscoveryJson(TargetList(std::vector<ServerAddress>{})), "[]\n")
        << "an empty list";
}

TEST(TargetReload, ABadFileKeepsTheListInUseAndTheMetricSaysSo) {
    std::vector<std::string> lines;
    // The capture's function writes to lines by reference, so lines is declared first and outlives
    // it.
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    bool broken = false;
    int reads = 0;
    // The list in use at the start is handed over ready made, and the function given here reads it
    // again on reload. It sees broken and reads by reference, so the test can switch between
    // failure and success without a real file.
    ReloadableTargets targets(TargetList({{.host = "old", .port = 1, .name = {}}}), "list.txt",
                              [&](const std::string&) {
                                  ++reads;
                                  if (broken) {
                                      throw Failure("list.txt: line 2: bad port");
                                  }
                                  return TargetList({{.host = "new", .port = 2, .name = {}}});
                              });
    const auto metrics = [&targets] {
        Exposition out;
        targets.writeMetrics(out);
        return out.text();
    };
    // The line feeds on both sides make this match a whole line of the metrics, not a comment line
    // that mentions the name or a longer value.
    EXPECT_THAT(metrics(), HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 1\n"))
        << "the list read at start counts";
    const std::shared_ptr<const TargetList> before = targets.current();

    broken = true;
    const ReloadOutcome failed = targets.reload();
    EXPECT_EQ(failed.result, ReloadOutcome::Result::Failed);
    EXPECT_THAT(failed.message, HasSubstr("line 2: bad port"));
    // Two pointers are compared, so this asks for the very same list object, not for an equal
    // copy.
    EXPECT_EQ(targets.current(), before) << "the old list stays in use";
    EXPECT_TRUE(targets.current()->allows({.host = "old", .port = 1, .name = {}}));
    EXPECT_THAT(metrics(), HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 0\n"));
    // back() on an empty vector is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), HasSubstr("level=error"));
    EXPECT_THAT(lines.back(), HasSubstr("problem=\"list.txt: line 2: bad port\""));

    broken = false;
    EXPECT_EQ(targets.reload().result, ReloadOutcome::Result::Reloaded);
    EXPECT_FALSE(targets.current()->allows({.host = "old", .port = 1, .name = {}}));
    EXPECT_TRUE(targets.current()->allows({.host = "new", .port = 2, .name = {}}));
    EXPECT_TRUE(before->allows({.host = "old", .port = 1, .name = {}}))
        << "a probe that took the old list still has it whole";
    EXPECT_THAT(metrics(), HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 1\n"));
    // One failed and one successful reload; neither current() nor writing the metrics reads the
    // file again.
    EXPECT_EQ(reads, 2);

    // An empty path stands for no targets file. The function still counts, so a call to it would
    // show in reads.
    ReloadableTargets none(TargetList(), "", [&](const std::string&) {
        ++reads;
        return TargetList();
    });
    EXPECT_EQ(none.reload().result, ReloadOutcome::Result::NoFile);
    EXPECT_EQ(reads, 2) << "without --targets nothing is read";
    EXPECT_TRUE(none.current()->allows({.host = "any", .port = 3, .name = {}}));
}

// A failed probe is told only at debug, with what an operator needs to
// find the server; a refusal at warn, whatever the level.
TEST(ExporterLog, FailedProbesAtDebugRefusalsAtWarn) {
    std::vector<std::string> lines;
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    // The query is replaced by one that fails each time with the same reason, so no server is
    // needed and the logged text is known beforehand.
    Exporter exporter({.timeouts = {},
                       .maxConcurrentProbes = 4,
                       .playerMetrics = false,
                       .targets = TargetList({{.host = "allowed", .port = 26001, .name = {}}})},
                      [](const ServerAddress&, std::chrono::milliseconds) {
                          QueryResult result;
                          result.outcome = {QueryFailure::NoAnswer, "no reply within 5 s"};
                          return result;
                      });
    exporter.probe("allowed", "");
    // front() is evaluated only when this check fails, which means that there is a line to show.
    EXPECT_TRUE(lines.empty()) << "a failed probe told at info: " << lines.front();

    SetLogging({LogLevel::Debug, LogFormat::Logfmt});
    exporter.probe("allowed", "");
    exporter.probe("elsewhere", "");
    // The level is set for the whole program, not for this exporter, so it is put back for later
    // tests. That happens before the ASSERT below, which would leave the test early on failure.
    SetLogging({LogLevel::Info, LogFormat::Logfmt});
    ASSERT_EQ(lines.size(), 2u);
    // The target was given as "allowed", so the log names the server with the port filled in.
    EXPECT_THAT(lines[0], HasSubstr("level=debug msg=\"probe failed\" target=allowed:26001 "
                                    "reason=no_answer problem=\"no reply within 5 s\"\n"));
    EXPECT_THAT(lines[1], HasSubstr("level=warn msg=\"probe refused\" reason=not_allowed"));
    EXPECT_THAT(lines[1], HasSubstr("elsewhere:26001"));
}

}  // namespace
