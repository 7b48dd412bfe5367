// What one request and one connection may cost the exporter: the refusals
// before routing, the warning for an exporter open to others, the accept loop
// that survives a failure that passes, and probe places held by look-ups that
// do not end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "exporter/AcceptLoop.h"
#include "exporter/Exporter.h"
#include "exporter/RequestBounds.h"
#include "query/NameLookup.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// One row of the request table. The reason is printed when the row fails, so it names the rule the
// row stands for.
struct RequestCase {
    const char* why;
    const char* method;
    std::string target;
    httplib::Headers headers;
    int refusedWith;  // 0: routed
};

TEST(RequestBounds, RefusesWhatNoScrapeSendsBeforeItIsRouted) {
    // The bounds are tiny so that a row can sit exactly on one of them or one character past it.
    const ServingBounds bounds{
        .longestHeaderLine = 64, .longestHeaderBlock = 200, .longestQuery = 32};
    // The row at the bound drops two characters: "t=" and 29 letters make 31, or 32 with the
    // question mark. The row past it keeps the 31 letters and has 33, or 34 with the mark, so it
    // is over 32 by either count.
    const std::string query31(31, 'q');
    // A header line counts as name, value and two characters between them: "X-Long" with 56
    // letters is 6 + 2 + 56 = 64 and passes, while 57 letters make 65 and get 431. The five short
    // lines are 3 + 2 + 40 = 45 each, under the line's bound, but 225 together, over the block's
    // 200. REMOTE_ADDR and LOCAL_ADDR would break the line's bound if they were counted, so they
    // have to be left out of both sums.
    const std::vector<RequestCase> cases = {
        {"a scrape as Prometheus sends it",
         "GET",
         "/probe?target=192.0.2.1:26001",
         {{"Accept", "text/plain"}, {"X-Prometheus-Scrape-Timeout-Seconds", "10"}},
         0},
        {"a POST, even without a body", "POST", "/probe", {}, 405},
        {"a HEAD is no GET", "HEAD", "/metrics", {}, 405},
        {"a PUT with a body", "PUT", "/metrics", {{"Content-Length", "5"}}, 405},
        {"a reload is a POST", "POST", "/-/reload", {}, 0},
        {"or a PUT", "PUT", "/-/reload", {}, 0},
        {"but no other", "DELETE", "/-/reload", {}, 405},
        {"and reads no body", "POST", "/-/reload", {{"Content-Length", "3"}}, 413},
        {"a GET that announces a body", "GET", "/metrics", {{"Content-Length", "12"}}, 413},
        {"a GET with a chunked body", "GET", "/metrics", {{"Transfer-Encoding", "chunked"}}, 413},
        {"a length of 0 is no body", "GET", "/metrics", {{"Content-Length", "00"}}, 0},
        {"a query string at its bound", "GET", "/probe?t=" + query31.substr(2), {}, 0},
        {"a query string past its bound", "GET", "/probe?t=" + query31, {}, 414},
        {"a path is not a query", "GET", "/" + std::string(100, 'p'), {}, 0},
        {"one header line past its bound", "GET", "/", {{"X-Long", std::string(57, 'h')}}, 431},
        {"one header line at its bound", "GET", "/", {{"X-Long", std::string(56, 'h')}}, 0},
        {"short lines past the block's bound",
         "GET",
         "/",
         {{"X-A", std::string(40, 'a')},
          {"X-B", std::string(40, 'b')},
          {"X-C", std::string(40, 'c')},
          {"X-D", std::string(40, 'd')},
          {"X-E", std::string(40, 'e')}},
         431},
        {"what the library adds is not the client's",
         "GET",
         "/",
         {{"REMOTE_ADDR", std::string(100, '1')}, {"LOCAL_ADDR", std::string(100, '1')}},
         0},
    };
    for (const RequestCase& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.target = c.target;
        // No server parses this request, so the path is cut from the target by hand. Without a
        // question mark find() gives npos and substr() keeps the whole target.
        request.path = c.target.substr(0, c.target.find('?'));
        request.headers = c.headers;
        const std::optional<Refusal> refusal = RefusalOf(request, bounds);
        // An absent refusal is turned into 0, so one comparison catches a request refused in
        // error, one let through in error and one refused with the wrong status.
        EXPECT_EQ(refusal ? refusal->httpStatus : 0, c.refusedWith) << c.why;
        if (refusal) {
            EXPECT_FALSE(refusal->reason.empty()) << c.why;
        }
    }
}

TEST(RequestBounds, WarnsOfAnOpenExporterThatProbesAnyTarget) {
    struct Case {
        const char* host;
        bool targets;
        bool warned;
    };
    for (const Case& c : std::vector<Case>{{"127.0.0.1", false, false},
                                           {"127.0.0.53", false, false},
                                           {"::1", false, false},
                                           {"localhost", false, false},
                                           {"0.0.0.0", false, true},
                                           {"::", false, true},
                                           {"192.0.2.1", false, true},
                                           {"0.0.0.0", true, false}}) {
        const std::optional<std::string> warning = OpenProbeWarning(c.host, c.targets);
        EXPECT_EQ(warning.has_value(), c.warned)
            << c.host << (c.targets ? " with" : " without") << " --targets";
        // A failed EXPECT does not end the test, so the text is looked at only when there is one.
        if (warning) {
            EXPECT_THAT(*warning, HasSubstr("UDP"));
            EXPECT_THAT(*warning, ::testing::Not(HasSubstr("listening on")))
                << "scripts take the first 'listening on' line for the address";
        }
    }
}

// The library's part played by a script: each run of its loop ends as the
// script says.
struct LoopScript {
    struct Run {
        bool stopped;       // ended by stop()
        // Read through lastError, and so of meaning only for a run that was not stopped.
        AcceptError error;  // otherwise, why
    };
    // Taken from the front, one for each call of listen. A loop that runs on past the last one
    // makes at() throw, which fails the test instead of letting it spin for ever.
    std::vector<Run> runs;
    // The answer given to each attempt to reopen the socket.
    bool reopens = true;

    // Index of the run to come, and so also the number of runs begun. The run that has just ended
    // is at next - 1, which is why lastError may be asked only after listen.
    std::size_t next = 0;
    int reopened = 0;
    // Pauses are noted and not slept, so the test takes no real time.
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::string> logged;

    // The steps hold a pointer to this script. It must stay in place and alive while the loop
    // runs, and the counters are read from it afterwards.
    AcceptLoopSteps steps() {
        return {
            .listen = [this] { return runs.at(next++).stopped; },
            .stopping = [] { return false; },
            .lastError = [this] { return runs.at(next - 1).error; },
            .reopen =
                [this] {
                    // Attempts are counted, not successes: with reopens false the count still goes
                    // up.
                    ++reopened;
                    return reopens;
                },
            .pause = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); },
            .log = [this](const std::string& line) { logged.push_back(line); },
        };
    }
};

TEST(AcceptLoop, AFailureThatMayPassIsTriedAgainAndAnyOtherEndsServing) {
    const AcceptError reset{.code = 1, .passing = true, .text = "connection reset"};
    const AcceptError broken{.code = 2, .passing = false, .text = "invalid argument"};
    struct Case {
        const char* why;
        std::vector<LoopScript::Run> runs;
        bool reopens;
        // No value means that the loop ended because it was stopped, which is not an error.
        std::optional<std::string> ends;  // the reason it gives, in part
        int reopened;
    };
    // In the second row two resets lead to two reopenings, then the third run is stopped and no
    // reason comes back. In the third row the reset is survived once and the broken socket ends
    // serving with no further attempt. In the last row the single attempt fails, yet its pause and
    // its log line are still expected.
    const std::vector<Case> cases = {
        {"stopped", {{true, {}}}, true, std::nullopt, 0},
        {"failures that pass, then stopped",
         {{false, reset}, {false, reset}, {true, {}}},
         true,
         std::nullopt,
         2},
        {"a failure that does not pass",
         {{false, reset}, {false, broken}},
         true,
         "invalid argument",
         1},
        {"no socket to go on with", {{false, reset}}, false, "could not be opened again", 1},
    };
    for (const Case& c : cases) {
        // A new script for each row, so that counters and notes start empty.
        LoopScript script;
        script.runs = c.runs;
        script.reopens = c.reopens;
        const std::optional<std::string> ended = RunAcceptLoop(script.steps());
        EXPECT_EQ(ended.has_value(), c.ends.has_value()) << c.why;
        if (ended && c.ends) {
            EXPECT_THAT(*ended, HasSubstr(*c.ends)) << c.why;
        }
        EXPECT_EQ(script.reopened, c.reopened) << c.why;
        EXPECT_EQ(script.pauses.size(), static_cast<std::size_t>(c.reopened))
            << c.why << ": a pause before each new run";
        EXPECT_EQ(script.logged.size(), static_cast<std::size_t>(c.reopened)) << c.why;
        // The loop used up the script: it neither gave up early nor listened once more after its
        // end.
        EXPECT_EQ(script.next, c.runs.size()) << c.why;
    }
}

TEST(AcceptLoop, AFailureWhileStoppingIsNoFailure) {
    // The error is one that does not pass and would end serving with a reason. Since stopping() is
    // true, it must be taken for the socket being closed on purpose.
    AcceptLoopSteps steps{
        .listen = [] { return false; },
        .stopping = [] { return true; },
        .lastError = [] { return AcceptError{.code = 2, .passing = false, .text = "closed"}; },
        .reopen = [] { return true; },
        .pause = [](std::chrono::milliseconds) {},
        .log = [](const std::string&) {},
    };
    EXPECT_FALSE(RunAcceptLoop(steps));
}

// A look-up the probe gave up on keeps its probe place until it ends: a
// flood of names that never resolve fills the places and gets 503, instead
// of starting a thread for each scrape.
TEST(ProbePlaces, ALookUpThatDoesNotEndKeepsItsPlaceUntilItEnds) {
    std::promise<void> release;
    // Several look-up threads wait for the same signal, so the future is shared. Each look-up gets
    // its own copy, which stays valid after the probe that started it has returned.
    const std::shared_future<void> released = release.get_future().share();
    // Counted on the look-up threads and read on the test's thread.
    std::atomic<int> lookUps{0};
    // A prober that does the name look-up and nothing more. It gives up after 10 ms while the
    // look-up goes on, and the place handed over with the look-up is what keeps the probe counted.
    const Prober lookingUp = [&](const ServerAddress& server, std::chrono::milliseconds) {
        QueryResult result;
        const auto address = ResolveWithin(
            server.host, 10ms,
            [&, released](const Text&) {
                // Counted before the wait, so the number is of look-ups begun, not of look-ups
                // ended.
                ++lookUps;
                released.wait();
                return 0xC0000201u;
            },
            HeldProbePlace());
        result.outcome = {QueryFailure::NoAnswer, address ? "resolved" : "not resolved in time"};
        return result;
    };
    Exporter exporter(
        {.timeouts = {}, .maxConcurrentProbes = 2, .playerMetrics = false, .targets = {}},
        lookingUp);

    // A probe that fails is still an answered scrape, hence 200. Both calls have returned by the
    // time of the third, so any place still taken is held by a look-up and not by a running probe.
    EXPECT_EQ(exporter.probe("never.example", "").httpStatus, 200);
    EXPECT_EQ(exporter.probe("never.example", "").httpStatus, 200);
    const ExporterAnswer third = exporter.probe("never.example", "");
    EXPECT_EQ(third.httpStatus, 503) << "the look-ups left behind hold both places";
    EXPECT_EQ(lookUps.load(), 2) << "no thread is started past the bound";

    // Wakes the waiting look-ups together; later ones find the signal already given and do not
    // wait.
    release.set_value();
    // The places come free as the look-up threads end; a look-up now ends
    // at once.
    int status = 503;
    // Asks again at 1 ms steps, for at least five seconds before it gives up. Any status but 503
    // ends the loop, and the check after it then decides whether it was the right one.
    for (int i = 0; i < 5000 && status == 503; ++i) {
        std::this_thread::sleep_for(1ms);
        status = exporter.probe("never.example", "").httpStatus;
    }
    EXPECT_EQ(status, 200);
}

}  // namespace
