// Every kind of text the exporter writes, checked by Prometheus' own
// promtool: a reply with everything, series per player whatever the nicks,
// values that are no numbers, each failure, label values that need escapes,
// and the exporter's own metrics. Built only where promtool is installed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exporter/Exporter.h"
#include "exporter/Exposition.h"
#include "exporter/ProbeFixture.h"
#include "exporter/ProbeMetrics.h"
#include "exporter/Promtool.h"
#include "support/StatusReplyBuilder.h"

namespace {

using namespace std::chrono_literals;

// Gathers texts the exposition code writes into a table of named cases and passes each one to
// promtool. Labelled makes a text with a single label value, ExporterOwn drives an Exporter
// through a fake prober and takes its own metrics, and the other cases turn built replies or
// failures into text through the probe fixture. The cases hold functions, so a text is made only
// when the last loop reaches it, and a rejected text does not stop the ones after it.
std::string Labelled(const std::string& value) {
    Exposition out;
    out.family("igi2_test", Exposition::Type::Gauge, "A label value that needs care.");
    out.sample("igi2_test", {{"value", value}}, 1);
    return out.text();
}

std::string ExporterOwn() {
    // The prober captures this flag by reference, so changing it between probes changes the next
    // result. It is declared before the exporter and so outlives it.
    bool answer = true;
    Exporter exporter({.timeouts = {},
                       .maxConcurrentProbes = 4,
                       .playerMetrics = false,
                       .targets = TargetList({{.host = "allowed", .port = 26001, .name = {}}})},
                      [&answer](const ServerAddress&, std::chrono::milliseconds) {
                          QueryResult result =
                              answer ? Decoded(StatusReplyBuilder().build()) : QueryResult{};
                          if (!answer) {
                              result.outcome = {QueryFailure::PortUnreachable, "gone"};
                          }
                          return result;
                      });
    exporter.probe("allowed", "");
    answer = false;
    exporter.probe("allowed:26001", "10");
    // This host is not in the target list, and the next call names no target at all, so the
    // metrics are taken after requests of both kinds as well as after probes that reached the
    // prober.
    exporter.probe("other", "");
    exporter.probe(std::nullopt, "");
    return exporter.metrics().body;
}

TEST(ExpositionPromtool, AcceptsEveryKindOfTextTheExporterWrites) {
    struct Case {
        const char* why;
        std::function<std::string()> text;
    };
    std::vector<Case> cases = {
        {"a reply with everything, a name with quotes and a line feed",
         [] {
             StatusReplyBuilder reply;
             // The quote and the line feed both have to be escaped in a label value; written raw,
             // either would break the line of the text format.
             reply.set("hostname", PL("Łódź \"Główny\"\nserwer"))
                 .set("timeleft", "17:05")
                 .addPlayer({.nick = "Ala", .kills = "3", .deaths = "1", .ping = "40", .team = "0"})
                 .addPlayer(
                     {.nick = "Ola", .kills = "5", .deaths = "2", .ping = "60", .team = "1"});
             return Exposed(Decoded(reply.build()), false);
         }},
        {"series per player, a player listed twice making no duplicate series",
         [] {
             StatusReplyBuilder reply;
             AddFourPlayers(reply);
             // Player metrics are on here, and the fixture lists Ala twice with the same slot, so
             // writing a series for each entry would repeat one.
             return Exposed(Decoded(reply.build()), true);
         }},
        {"values that are no numbers leave their metrics out",
         [] {
             StatusReplyBuilder reply;
             reply.set("timeleft", "koniec").set("score_t0", "?").set("score_t1", "?");
             return Exposed(Decoded(reply.build()), false);
         }},
        {"the exporter's own metrics after probes and refusals", ExporterOwn},
    };
    for (const std::string value : {"plain", "a\"b", "a\\b", "a\nb", "Łódź\t{}=,"}) {
        // The lambda copies the value because it runs in the loop at the end, when this loop's
        // variable no longer exists.
        cases.push_back(
            {"a label value that needs care, or none", [value] { return Labelled(value); }});
    }
    // Walking the list of failures gives each entry its own case, so a failure added to that list
    // is checked without a change here.
    for (const QueryFailure failure : kQueryFailures) {
        cases.push_back({"a failed probe", [failure] {
                             QueryResult result;
                             result.outcome = {failure, "what went wrong"};
                             return Exposed(result, true);
                         }});
    }
    for (const Case& c : cases) {
        EXPECT_TRUE(PassesPromtool(c.text())) << c.why;
    }
}

}  // namespace
