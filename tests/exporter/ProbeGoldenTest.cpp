// Every kind of /probe answer, whole, against its golden file in
// tests/exporter/golden/: names, help texts, labels and their order are what
// dashboards and alert rules depend on, so any change of them shows as a
// diff. Durations are the fixture's, fixed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "exporter/Exporter.h"
#include "exporter/Golden.h"
#include "exporter/ProbeDebug.h"
#include "exporter/ProbeFixture.h"
#include "exporter/ProbeMetrics.h"
#include "support/StatusReplyBuilder.h"

namespace {

// A server with players in both teams, one of them listed twice and one
// whose values are no numbers, and a name that needs escapes.
Text BusyServer() {
    StatusReplyBuilder reply;
    reply.set("hostname", PL("Łódź \"Główny\"\nserwer"))
        .set("mapname", "Sandstorm")
        .set("autobalance", "0");
    return AddFourPlayers(reply, PL("Zły\"Nick")).build();
}

std::string Debugged(const QueryResult& result, const std::string& header) {
    const ServerAddress server{.host = "igi2.example.net", .port = 26001, .name = {}};
    const ProbeTimeouts timeouts;
    ProbeReport probe = Reported(result, false);
    probe.timeout = *ProbeTimeout(header, timeouts);
    return ProbeDebugText(
        {.server = server, .scrapeTimeoutHeader = header, .timeouts = timeouts, .probe = probe});
}

TEST(ProbeGolden, EachKindOfAnswerIsItsFile) {
    struct Case {
        const char* file;
        std::function<std::string()> answer;
    };
    const Case cases[] = {
        {"answered.txt", [] { return Exposed(Decoded(BusyServer()), false); }},
        {"answered-players.txt", [] { return Exposed(Decoded(BusyServer()), true); }},
        {"failure.txt",
         [] {
             return Exposed(Failed(QueryFailure::PortUnreachable, "no server is listening there"),
                            true);
         }},
        {"failure-not-looked-up.txt",
         [] { return Exposed(Failed(QueryFailure::BadAddress, "no such host"), true); }},
        {"debug-answered.txt", [] { return Debugged(Decoded(BusyServer()), "5"); }},
        {"debug-bad-reply.txt",
         [] {
             QueryResult result = Failed(QueryFailure::BadReply, "the reply is too short");
             result.reply = Text::FromBytes(std::string("\\x\x01\xff\\ok", 7));
             return Debugged(result, "0.4");
         }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(golden::Matches(c.file, c.answer())) << c.file;
    }
}

// A name that is settled is also told: every family the exporter writes, on
// /probe and on /metrics, has its place in docs/EXPORTER.md's list and in
// the manual page.
TEST(ProbeGolden, EveryFamilyIsInTheExporterDocumentAndTheManualPage) {
    Exporter exporter(
        {.timeouts = {}, .maxConcurrentProbes = 1, .playerMetrics = true, .targets = {}},
        [](const ServerAddress&, std::chrono::milliseconds) { return Decoded(BusyServer()); });
    const std::string texts = Exposed(Decoded(BusyServer()), true) +
                              Exposed(Failed(QueryFailure::NoAnswer, "silence"), true) +
                              exporter.metrics().body;
    std::set<std::string> families;
    const std::regex type("# TYPE ([a-z0-9_]+) ");
    for (auto it = std::sregex_iterator(texts.begin(), texts.end(), type);
         it != std::sregex_iterator(); ++it) {
        families.insert((*it)[1]);
    }
    ASSERT_GT(families.size(), 20u);
    const auto source = [](const std::string& path) {
        std::ifstream in(std::string(ZB_SOURCE_DIR) + "/" + path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string document = source("docs/EXPORTER.md");
    const std::string manual = source("packaging/exporter/zorbalin-exporter.1.in");
    for (const std::string& family : families) {
        EXPECT_TRUE(document.find("`" + family + "`") != std::string::npos ||
                    document.find("`" + family + "{") != std::string::npos)
            << family << " is not in docs/EXPORTER.md";
        const std::regex word("\\b" + family + "\\b");
        EXPECT_TRUE(std::regex_search(manual, word)) << family << " is not in the manual page";
    }
}

}  // namespace
