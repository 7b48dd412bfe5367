// The exposition text of a probe and of the exporter itself: the values of
// the decoded reply, label values whatever a server sends, and the failure
// reasons. That promtool accepts the texts is ExpositionPromtoolTest's; the
// whole texts, name by name, are ProbeGoldenTest's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Version.h"
#include "exporter/Exporter.h"
#include "exporter/Exposition.h"
#include "exporter/ProbeFixture.h"
#include "exporter/ProbeMetrics.h"
#include "support/StatusReplyBuilder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Feeds status replies and failures made in memory through the decoder and the exposition writer,
// and looks for single samples in the text that comes out. A probe test fills a
// StatusReplyBuilder, hands its bytes to Decoded and the outcome to Exposed, whose second argument
// switches the per-player series on; the failure test starts from a QueryResult set by hand. The
// table tests call the label and number helpers directly. The last test runs an Exporter whose
// query is a lambda, and reads the counters only after its probes, since they are what the earlier
// calls left behind. The tests share no state.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one byte after the last hit, not behind it, so overlapping matches count
    // too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ProbeExposition, SaysWhatTheServerSaid) {
    StatusReplyBuilder reply;
    reply.set("hostname", PL("Łódź \"Główny\"\nserwer"))
        .set("mapname", "Timberland")
        .set("maxplayers", "16")
        .set("timeleft", "17:05")
        .set("password", "1")
        .addPlayer({.nick = "Ala", .kills = "3", .deaths = "1", .ping = "40", .team = "0"})
        .addPlayer({.nick = "Ola", .kills = "5", .deaths = "2", .ping = "60", .team = "1"})
        .addPlayer({.nick = "Ela", .kills = "0", .deaths = "0", .ping = "80", .team = "1"});
    const std::string text = Exposed(Decoded(reply.build()), false);
    // The line feeds on both sides pin the whole line: without the last one, "igi2_players 3"
    // would also match a count of 30, and without the first one the name could be the tail of a
    // longer one.
    EXPECT_THAT(text, HasSubstr("\nprobe_success 1\n"));
    // The duration, the time-out, the lookup time and the protocol are nothing the server sends:
    // no field of the reply above sets them, they come with the fixture.
    EXPECT_THAT(text, HasSubstr("\nprobe_duration_seconds 0.0125\n"));
    EXPECT_THAT(text, HasSubstr("\nprobe_timeout_seconds 4.5\n"));
    EXPECT_THAT(text, HasSubstr("\nprobe_dns_lookup_time_seconds 0.0015\n"));
    EXPECT_THAT(text, HasSubstr("\nprobe_ip_protocol 4\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_players 3\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_max_players 16\n"));
    // Team "0" is written as igi and team "1" as consp: Ala alone is in the first, Ola and Ela are
    // in the second, which makes 1 and 2 of the 3 players.
    EXPECT_THAT(text, HasSubstr("\nigi2_team_players{team=\"igi\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_team_players{team=\"consp\"} 2\n"));
    // Rounds won are the reply's team scores, which this test leaves at the builder's values. They
    // are not sums of kills: consp has 5 + 0 kills here and 2 rounds.
    EXPECT_THAT(text, HasSubstr("\nigi2_team_rounds_won{team=\"igi\"} 3\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_team_rounds_won{team=\"consp\"} 2\n"));
    // The reply's "17:05" is minutes and seconds: 17 * 60 + 5 = 1025.
    EXPECT_THAT(text, HasSubstr("\nigi2_map_time_left_seconds 1025\n"));
    // The quote and the line feed in the name become two characters each, so the sample stays on
    // one line, while the Polish letters stay UTF-8. The port and the game type are not set above
    // and come from the builder and the fixture.
    EXPECT_THAT(text, HasSubstr("igi2_server_info{server_name=\"Łódź \\\"Główny\\\"\\n"
                                "serwer\",server_port=\"26001\",game_type=\"ctf\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_map_info{map=\"Timberland\"} 1\n"))
        << "the map apart, so that the server's info series lives as long as the server";
    EXPECT_THAT(text, HasSubstr("\nigi2_auto_team_balance 1\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_dedicated 1\n"));
    EXPECT_THAT(text, HasSubstr("\nigi2_password_protected 1\n"));
    EXPECT_THAT(text, HasSubstr("igi2_probe_failure{reason=\"no_answer\"} 0\n"));
    // The underscore at the end matters: "igi2_player" alone would also match igi2_players, which
    // has to be there.
    EXPECT_THAT(text, Not(HasSubstr("igi2_player_"))) << "per-player series only when asked";
}

TEST(ProbeExposition, PerPlayerSeriesWhenAskedWhateverTheNicks) {
    StatusReplyBuilder reply;
    AddFourPlayers(reply);
    const std::string text = Exposed(Decoded(reply.build()), true);
    EXPECT_THAT(text, HasSubstr("igi2_player_info{player_id=\"0\",nick=\"Ala\",team=\"igi\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("igi2_player_info{player_id=\"1\",nick=\"Zły\\\"\\nNick\","
                                "team=\"consp\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("igi2_player_kills{player_id=\"0\"} 3\n"))
        << "kills, deaths and ping by the player's number alone: a rename starts no series";
    // Ping is written in seconds, Prometheus' base unit, so 0.125 is a ping of 125 milliseconds.
    EXPECT_THAT(text, HasSubstr("igi2_player_ping_seconds{player_id=\"1\"} 0.125\n"));
    // The same player has a deaths sample and, as the next check shows, no kills sample: an
    // unreadable value drops its own series and not the player.
    EXPECT_THAT(text, HasSubstr("igi2_player_deaths{player_id=\"3\"} 2\n"));
    EXPECT_THAT(text, Not(HasSubstr("igi2_player_kills{player_id=\"3\"")))
        << "a value that is no number gives no sample";
    // The closing quote after the 0 keeps a number that merely starts with 0 out of the count, and
    // the brace is left off because nick and team follow.
    EXPECT_EQ(Occurrences(text, "igi2_player_info{player_id=\"0\""), 1)
        << "a player listed twice is written once";
    EXPECT_EQ(Occurrences(text, "igi2_player_kills{player_id=\"0\"}"), 1)
        << "a player listed twice is written once";
}

TEST(ProbeExposition, UnreadableServerValuesLeaveTheirMetricOut) {
    StatusReplyBuilder reply;
    // The fields not named here keep the builder's readable values, so the reply as a whole still
    // decodes and only these metrics are at stake.
    reply.set("timeleft", "koniec").set("score_t0", "?").set("score_t1", "?");
    const std::string text = Exposed(Decoded(reply.build()), false);
    // The bare name is searched for, without line feed or value, so a HELP or TYPE line left
    // without its sample would fail this as well.
    EXPECT_THAT(text, Not(HasSubstr("igi2_map_time_left_seconds")));
    EXPECT_THAT(text, Not(HasSubstr("igi2_team_rounds_won")));
    EXPECT_THAT(text, HasSubstr("\nprobe_success 1\n"));
}

// A server may send names of any length, and Prometheus keeps every label
// value with each sample: the server's name, the map and nicks are cut at
// kLongestServerLabel characters, between two characters.
TEST(ProbeExposition, LabelValuesOfTheServerAreBounded) {
    // Five characters, then 300 more: a cut at 128 leaves 128 - 5 = 123 of the x's. Counted in
    // bytes the start would take 8, as three of its letters have two bytes each in UTF-8.
    const Text longName = PL("Łódź ") + Text::FromBytes(std::string(300, 'x'));
    // The 128th character is the two-byte "ź", so a cut at 128 bytes would fall inside it.
    const Text longMap = Text::FromBytes(std::string(127, 'm')) + PL("źdźbło");
    const Text longNick = Text::FromBytes(std::string(kLongestServerLabel, 'n'));
    StatusReplyBuilder reply;
    reply.set("hostname", longName)
        .set("mapname", longMap)
        .addPlayer({.nick = longNick, .kills = "1", .deaths = "0", .ping = "50", .team = "0"});
    // The per-player series are on because the nick is written nowhere else.
    const std::string text = Exposed(Decoded(reply.build()), true);
    // The closing quote after the x's is what proves the cut: without it a longer run would match
    // too.
    EXPECT_THAT(text, HasSubstr("server_name=\"Łódź " + std::string(123, 'x') + "\","))
        << "128 characters, the Polish ones counted once though UTF-8 gives them two bytes";
    EXPECT_THAT(text, HasSubstr("igi2_map_info{map=\"" + std::string(127, 'm') + "ź\"} 1\n"))
        << "cut after a two-byte character, never inside it";
    EXPECT_THAT(text, HasSubstr("nick=\"" + std::string(kLongestServerLabel, 'n') + "\""))
        << "a value of exactly the bound stays whole";
}

TEST(ExpositionLabels, AreCutBetweenCharacters) {
    struct Case {
        std::string text;
        // Counted in characters, not bytes: "łódź" cut to 2 gives "łó", which is four bytes, where
        // a count of bytes would give "ł" alone.
        std::size_t characters;
        std::string cut;
        const char* why;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc", "ASCII: one byte a character"},
        {"abc", 3, "abc", "exactly the bound"},
        {"ab", 3, "ab", "shorter"},
        {"", 3, "", "empty"},
        {"łódź", 2, "łó", "two-byte characters stay whole"},
        {"a€b", 2, "a€", "a three-byte character stays whole"},
        {"żółw", 0, "", "nothing at all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutToCharacters(c.text, c.characters), c.cut) << c.why;
    }
}

// The reasons are what dashboards and alert rules select on: each failure
// of the exchange keeps its label.
TEST(ProbeExposition, AFailureSaysWhichReasonAndNothingOfTheServer) {
    struct Case {
        QueryFailure failure;
        const char* reason;
        const char* why;
    };
    const Case cases[] = {
        {QueryFailure::NoAnswer, "no_answer", "silence within the time-out"},
        {QueryFailure::PortUnreachable, "port_unreachable", "the server process is gone"},
        {QueryFailure::BadReply, "bad_reply", "garbage or an overlong reply"},
        {QueryFailure::BadAddress, "bad_address", "a host name that does not resolve"},
        {QueryFailure::TooLong, "network_error", "a datagram too long to send, never a query"},
        {QueryFailure::Network, "network_error", "any other socket failure"},
    };
    // An assertion, so that a failure added to kQueryFailures without a row here stops the test
    // instead of going untested.
    ASSERT_EQ(std::size(cases), std::size(kQueryFailures)) << "a case for every failure";
    // Five reasons for six failures: TooLong and Network share network_error, which must be listed
    // once, or the metric would hold the same series twice.
    EXPECT_EQ(FailureReasons(),
              (std::vector<std::string>{"no_answer", "port_unreachable", "bad_reply", "bad_address",
                                        "network_error"}))
        << "the reasons the manual page and docs/EXPORTER.md name, in the metric's order";
    for (const Case& c : cases) {
        // A fresh result for each case: it has no status, players or address, and only the outcome
        // is filled in.
        QueryResult result;
        result.outcome = {c.failure, "what went wrong"};
        EXPECT_EQ(FailureReason(result.outcome), c.reason) << c.why;
        // Per-player series are asked for here, although a failed probe has no players to write.
        const std::string text = Exposed(result, true);
        EXPECT_THAT(text, HasSubstr("\nprobe_success 0\n")) << c.why;
        EXPECT_THAT(text,
                    HasSubstr("igi2_probe_failure{reason=\"" + std::string(c.reason) + "\"} 1\n"))
            << c.why;
        // Goes over the reasons, not the failures, so the shared network_error is looked at once
        // for each case: one sample is 1 and the other four are 0.
        for (const std::string& reason : FailureReasons()) {
            EXPECT_THAT(text, HasSubstr("igi2_probe_failure{reason=\"" + reason + "\"} " +
                                        (reason == c.reason ? "1" : "0") + "\n"))
                << "only this reason is 1: " << c.why;
        }
        EXPECT_THAT(text, HasSubstr("\nprobe_ip_protocol 0\n"))
            << "no address was looked up: " << c.why;
        EXPECT_THAT(text, Not(HasSubstr("igi2_players"))) << c.why;
        EXPECT_THAT(text, Not(HasSubstr("igi2_server_info"))) << c.why;
    }
}

TEST(ExpositionValues, AreWrittenAsPrometheusReadsThem) {
    struct Case {
        double value;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {3, "3", "whole numbers without a point"},
        {0.1, "0.1", "the shortest text that reads back the same"},
        {-2.5, "-2.5", "negative"},
        {1e21, "1e+21", "large"},
        {std::numeric_limits<double>::infinity(), "+Inf", "the histogram's last bound"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "not a number"},
    };
    for (const Case& c : cases) {
        // The texts are compared, not the numbers, since NaN is not equal even to itself. The
        // spelling counts too: C++ streams write "inf" and "nan" where the format has "+Inf" and
        // "NaN".
        EXPECT_EQ(FormatValue(c.value), c.text) << c.why;
    }
}

TEST(ExpositionLabels, EscapeWhatTheFormatNeedsAndKeepTheRest) {
    struct Case {
        std::string value;
        // Written as a C++ literal, so each backslash is doubled once more: the three characters
        // a"b are expected as four, a\"b. The backslash put before the quote must not be escaped
        // in its turn.
        std::string escaped;
        const char* why;
    };
    const Case cases[] = {
        {"plain", "plain", "nothing to escape"},
        {"a\"b", "a\\\"b", "a double quote would end the value"},
        {"a\\b", "a\\\\b", "the escape character itself"},
        {"a\nb", "a\\nb", "a line feed would end the sample"},
        {"Łódź\t{}=,", "Łódź\t{}=,", "UTF-8, tabs and the format's other marks stay"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeLabelValue(c.value), c.escaped) << c.why;
    }
}

TEST(ExporterMetrics, CountProbesByOutcomeAndRefusals) {
    // What the query below reports next: empty for a success. The lambda holds it by reference, so
    // setting it between two probes changes the outcome of the second, and it is declared first so
    // that it outlives the exporter.
    std::optional<QueryFailure> next;
    Exporter exporter({.timeouts = {},
                       .maxConcurrentProbes = 4,
                       .playerMetrics = false,
                       .targets = TargetList({{.host = "allowed", .port = 26001, .name = {}}})},
                      [&next](const ServerAddress&, std::chrono::milliseconds) {
                          QueryResult result;
                          result.outcome.failure = next;
                          // Only a success carries a status, decoded from an untouched builder's
                          // reply; a failure leaves the result without one.
                          if (!next) {
                              std::vector<Text> elements;
                              result.status = DecodeStatusReply(StatusReplyBuilder().build(),
                                                                elements, result.players);
                          }
                          return result;
                      });
    // The name without a port matches the allowed target at 26001, just as the spelled-out
    // "allowed:26001" does below.
    EXPECT_EQ(exporter.probe("allowed", "").httpStatus, 200);
    next = QueryFailure::PortUnreachable;
    // Still 200 although the query fails: the failure is told in the metrics, and the HTTP status
    // speaks only of the request.
    EXPECT_EQ(exporter.probe("allowed:26001", "10").httpStatus, 200);
    // A target outside the list gives 403 and a missing one 400. Neither counts as a probe; each
    // has its own refusal reason below.
    EXPECT_EQ(exporter.probe("other", "").httpStatus, 403);
    EXPECT_EQ(exporter.probe(std::nullopt, "").httpStatus, 400);
    const ExporterAnswer answer = exporter.metrics();
    EXPECT_EQ(answer.contentType, kExpositionContentType);
    const std::string& text = answer.body;
    EXPECT_THAT(text, HasSubstr(std::string("zorbalin_exporter_build_info{version=\"") + kVersion +
                                "\"} 1\n"));
    // Two of the four requests: the success and the unreachable port. The two refused ones are not
    // in the total.
    EXPECT_THAT(text, HasSubstr("\nzorbalin_exporter_probes_total 2\n"));
    EXPECT_THAT(
        text, HasSubstr("zorbalin_exporter_probe_failures_total{reason=\"port_unreachable\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("zorbalin_exporter_probe_failures_total{reason=\"no_answer\"} 0\n"))
        << "every reason from the start, so that rate() sees the first failure";
    EXPECT_THAT(
        text,
        HasSubstr("zorbalin_exporter_probe_requests_refused_total{reason=\"not_allowed\"} 1\n"));
    EXPECT_THAT(
        text,
        HasSubstr("zorbalin_exporter_probe_requests_refused_total{reason=\"bad_request\"} 1\n"));
    // The histogram agrees with the total of probes, and since its buckets are cumulative, the
    // +Inf bucket must equal this count.
    EXPECT_THAT(text, HasSubstr("zorbalin_exporter_probe_duration_seconds_count 2\n"));
    EXPECT_THAT(text,
                HasSubstr("zorbalin_exporter_probe_duration_seconds_bucket{le=\"+Inf\"} 2\n"));
}

}  // namespace
