// The exporter over HTTP on 127.0.0.1, probing stand-in servers: what
// Prometheus gets for a server that answers, one whose port is closed and one
// that stays silent, the refusals, and the bound on probes at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "exporter/Exporter.h"
#include "exporter/Exposition.h"
#include "exporter/HttpServer.h"
#include "exporter/Promtool.h"
#include "standin/StandinServer.h"
#include "status/StatusPresentation.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// An exporter serving on a free port of 127.0.0.1 for the test's lifetime.
class RunningExporter {
public:
    // The settings are copied into the exporter and not moved, because the next initialiser still
    // reads the bound from them. A test may pass its own prober to do without the network.
    explicit RunningExporter(ExporterSettings settings, Prober prober = ProbeOverUdp)
        : m_exporter(settings, std::move(prober)),
          m_server(m_exporter, settings.maxConcurrentProbes) {
        // Port 0 lets the system pick a free port, so tests can run side by side. bind() gives
        // back the port picked, which must be known before the first request.
        m_port = m_server.bind({.host = "127.0.0.1", .port = 0});
        // serve() does not return until the server is stopped, so it gets a thread of its own.
        m_thread = std::thread([this] { m_server.serve(); });
        // A request sent before the server runs could fail, so the constructor returns only once
        // it does.
        while (!m_server.running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~RunningExporter() {
        // The order matters: serve() ends because of stop(), and joining first would wait for
        // ever.
        m_server.stop();
        m_thread.join();
    }
    // The serving thread works through this object's address, so the object may not be copied.
    RunningExporter(const RunningExporter&) = delete;
    RunningExporter& operator=(const RunningExporter&) = delete;

    // Each call makes its own client, so several threads may call this at once, as the test of the
    // bound does. The long read time-out leaves room for probes that are held back on purpose.
    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(30s);
        return client.Get(path, headers);
    }
    httplib::Result post(const std::string& path) const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(30s);
        return client.Post(path);
    }

private:
    // The members are built in this order because the server is given the exporter. They are
    // destroyed in reverse, so the server is gone before the exporter it uses.
    Exporter m_exporter;
    HttpServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::string Target(const standin::StandinServer& server) {
    return "/probe?target=127.0.0.1:" + std::to_string(server.port());
}

// With no targets any server may be probed; a test of the targets list puts in its own.
ExporterSettings Defaults() {
    return {.timeouts = {}, .maxConcurrentProbes = 8, .playerMetrics = false, .targets = {}};
}

TEST(ExporterHttp, AProbeGivesTheStandinsStatusInTheExpositionFormat) {
    standin::StandinServer server;
    server.start();
    const RunningExporter exporter(Defaults());

    const httplib::Result response = exporter.get(Target(server));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), kExpositionContentType);
    EXPECT_TRUE(PassesPromtool(response->body));

    PlayerTable players;
    std::vector<Text> elements;
    const ServerStatus status = DecodeStatusReply(server.statusReply(), elements, players);
    const TeamPlayers teams = PlayersByTeam(players, ListedSlots(status));
    // The leading line break ties the match to the start of a line, so a help line that mentions
    // the name does not count. The one at the end keeps a value such as 10 from passing for 1.
    EXPECT_THAT(response->body, HasSubstr("\nprobe_success 1\n"));
    EXPECT_THAT(response->body,
                HasSubstr("\nigi2_players " + std::to_string(status.playerCount) + "\n"));
    EXPECT_THAT(response->body, HasSubstr("igi2_team_players{team=\"igi\"} " +
                                          std::to_string(teams.igi.size()) + "\n"));
    EXPECT_THAT(response->body, HasSubstr("igi2_team_players{team=\"consp\"} " +
                                          std::to_string(teams.consp.size()) + "\n"));
    // The stand-in counts a query after it has answered it.
    EXPECT_TRUE(server.waitForReceived(1, std::chrono::seconds(2)));
    // The wait above is satisfied by one query; the exact count then shows a second one.
    EXPECT_EQ(server.receivedCount(), 1u) << "one status exchange per scrape";
}

TEST(ExporterHttp, AClosedPortAndASilentServerAreTold) {
    standin::StandinServer closed;
    closed.start();
    closed.stop();
    standin::StandinServer silent;
    silent.start();
    // The socket stays open and takes the query but sends nothing back, so no error comes and the
    // probe must run into its time-out.
    silent.setSilent(true);
    const RunningExporter exporter(Defaults());

    const httplib::Result gone = exporter.get(Target(closed));
    ASSERT_TRUE(gone);
    EXPECT_TRUE(PassesPromtool(gone->body));
    // An unreachable server is a result, not a broken scrape: the metrics are still whole and say
    // so with a 0 and a reason.
    EXPECT_THAT(gone->body, HasSubstr("\nprobe_success 0\n"));
    EXPECT_THAT(gone->body, HasSubstr("igi2_probe_failure{reason=\"port_unreachable\"} 1\n"));

    // Prometheus' scrape time-out of 0.7 s less the 0.5 s offset: the probe
    // waits 0.2 s, and the answer comes before Prometheus gives up.
    const auto start = std::chrono::steady_clock::now();
    const httplib::Result quiet =
        exporter.get(Target(silent), {{"X-Prometheus-Scrape-Timeout-Seconds", "0.7"}});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(PassesPromtool(quiet->body));
    EXPECT_THAT(quiet->body, HasSubstr("igi2_probe_failure{reason=\"no_answer\"} 1\n"));
    EXPECT_THAT(quiet->body, HasSubstr("\nprobe_timeout_seconds 0.2\n"));
    // The probe itself waits 200 ms, which leaves 500 ms for the request, the answer and a slow
    // machine.
    EXPECT_LT(took, 700ms) << "the answer came after the scrape's time-out";
}

TEST(ExporterHttp, BadRequestsGetAOneLineReason) {
    standin::StandinServer server;
    server.start();
    ExporterSettings settings = Defaults();
    settings.targets = TargetList({{.host = "127.0.0.1", .port = server.port(), .name = {}}});
    const RunningExporter exporter(settings);
    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
        const char* why;
    };
    // A request that cannot be read gets 400 and a readable one for an unlisted server gets 403.
    // The row with the bad header names the listed server, so that the header is the one thing
    // wrong with it. Port 9 on the listed host shows that the port is compared too.
    const Case cases[] = {
        {"/probe", {}, 400, "no target"},
        {"/probe?target=", {}, 400, "an empty target"},
        {"/probe?target=127.0.0.1:70000", {}, 400, "a port out of range"},
        {Target(server),
         {{"X-Prometheus-Scrape-Timeout-Seconds", "soon"}},
         400,
         "a scrape time-out that is no number"},
        {"/probe?target=127.0.0.1:9", {}, 403, "a server not in the targets file"},
        {"/probe?target=192.0.2.1", {}, 403, "anywhere else, to which no datagram may go"},
        {"/nothing", {}, 404, "no such page"},
    };
    for (const Case& c : cases) {
        const httplib::Result response = exporter.get(c.path, c.headers);
        ASSERT_TRUE(response) << c.why;
        EXPECT_EQ(response->status, c.status) << c.why;
        // The page that does not exist is checked for its status alone; the one-line rule is for
        // the reasons the exporter gives.
        if (c.status != 404) {
            // Needed before the next check: for an empty body find() gives npos and size() - 1
            // wraps round to the same value, so the comparison would hold.
            ASSERT_FALSE(response->body.empty()) << c.why;
            // The first line break must be the last character. For "no host\n" that is index 7 of
            // 8 characters. A second line would put the first break earlier, and a body without a
            // break gives npos.
            EXPECT_EQ(response->body.find('\n'), response->body.size() - 1)
                << "one line: " << c.why << ": " << response->body;
        }
    }
    EXPECT_EQ(server.receivedCount(), 0u) << "a refused request sends nothing";
    const httplib::Result allowed = exporter.get(Target(server));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 200) << "the listed server may be probed";
}

TEST(ExporterHttp, ProbesPastTheBoundGet503WhileMetricsStillAnswer) {
    // The metrics line expected below spells this number out, so the two must be changed together.
    constexpr int kBound = 3;
    std::mutex mutex;
    // Serves both directions: probes tell the test that they have arrived, and the test tells the
    // probes to go on. With different waiters on one variable, each change wakes them all.
    std::condition_variable changed;
    int waiting = 0;
    bool release = false;
    ExporterSettings settings = Defaults();
    settings.maxConcurrentProbes = kBound;
    // The prober is called on the server's threads and uses the locals above by reference. They
    // are declared before the exporter and so outlive it.
    const RunningExporter exporter(settings, [&](const ServerAddress&, std::chrono::milliseconds) {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        // Waiting gives up the mutex, so the other probes can get in and be counted. A probe that
        // comes after the release finds the condition true and does not wait.
        changed.wait(lock, [&] { return release; });
        QueryResult result;
        result.outcome = {QueryFailure::NoAnswer, "silence"};
        return result;
    });

    // get() blocks until its answer comes, so each held request needs a thread of its own.
    std::vector<std::future<httplib::Result>> held;
    for (int i = 0; i < kBound; ++i) {
        held.push_back(
            std::async(std::launch::async, [&] { return exporter.get("/probe?target=h"); }));
    }
    {
        std::unique_lock lock(mutex);
        // The fourth request may go out only when three probes are really inside the prober;
        // sooner, it could take a place that is still free. The 30 s are a limit for a broken run,
        // not a delay.
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return waiting == kBound; }));
    }
    const httplib::Result refused = exporter.get("/probe?target=h");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    // Asked while the three probes still wait, so the metrics page must not need a probe place.
    const httplib::Result metrics = exporter.get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_TRUE(PassesPromtool(metrics->body));
    // The refused request never became a probe: it is missing from the probes in flight and shows
    // up once in the refusals.
    EXPECT_THAT(metrics->body, HasSubstr("zorbalin_exporter_probes_in_flight 3\n"));
    EXPECT_THAT(metrics->body,
                HasSubstr("zorbalin_exporter_probe_requests_refused_total{reason=\"busy\"} 1\n"));
    {
        // The flag is changed under the mutex. Otherwise a probe that has just found it false, but
        // does not sleep yet, could miss the wake-up.
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (auto& response : held) {
        const httplib::Result done = response.get();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->status, 200);
    }
    // The three answers are in, so a place must be free. The release flag stays set and this probe
    // returns at once.
    const httplib::Result again = exporter.get("/probe?target=h");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << "the places are free again";
}

TEST(ExporterHttp, TheLandingPageLinksTheEndpoints) {
    const RunningExporter exporter(Defaults());
    const httplib::Result page = exporter.get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The link is relative, without a leading slash, so it still works when a proxy serves the
    // exporter under a path of its own.
    EXPECT_THAT(page->body, HasSubstr("href=\"metrics\""));
    EXPECT_THAT(page->body, HasSubstr("probe?target="));
}

// The account a person asks for with debug=true, of a real exchange: the
// address, the reply as it came, and the same metrics a scrape gets; and
// the probe is then among the landing page's last ones.
TEST(ExporterHttp, ADebugProbeTellsTheExchangeAndIsListed) {
    standin::StandinServer server;
    server.start();
    ExporterSettings settings = Defaults();
    // The name is given here because the landing page is expected to show it.
    settings.targets =
        TargetList({{.host = "127.0.0.1", .port = server.port(), .name = "Stand-in"}});
    const RunningExporter exporter(settings);
    const std::string target = "127.0.0.1:" + std::to_string(server.port());

    // The header's 2 s less the offset of 0.5 s give the 1.5 s that the account must explain.
    const httplib::Result debug = exporter.get("/probe?target=" + target + "&debug=true",
                                               {{"X-Prometheus-Scrape-Timeout-Seconds", "2"}});
    ASSERT_TRUE(debug);
    EXPECT_EQ(debug->status, 200);
    EXPECT_EQ(debug->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_THAT(debug->body, HasSubstr("address: 127.0.0.1, looked up in"));
    EXPECT_THAT(debug->body, HasSubstr("less --timeout-offset 0.5 s: 1.5 s"));
    EXPECT_THAT(debug->body, HasSubstr("\n\\gamename\\")) << "the reply as it came";
    // The same line a scrape would get, so the account ends in real metrics and not in a summary
    // of them.
    EXPECT_THAT(debug->body, HasSubstr("\nprobe_success 1\n"));
    EXPECT_THAT(debug->body, HasSubstr("\nprobe_ip_protocol 4\n"));
    // The stand-in counts a query after it has answered it.
    EXPECT_TRUE(server.waitForReceived(1, std::chrono::seconds(2)));
    EXPECT_EQ(server.receivedCount(), 1u) << "one status exchange, as a scrape's";

    // Fetched after the probe, since the page lists the probes already done.
    const httplib::Result page = exporter.get("/");
    ASSERT_TRUE(page);
    EXPECT_THAT(page->body, HasSubstr("<td>Stand-in</td>")) << "the targets file's names";
    EXPECT_THAT(page->body, HasSubstr("<td>" + target + "</td><td>success</td>"))
        << "the last probes";
    // In an HTML attribute the ampersand is written as an entity, and the browser turns it back
    // into a plain one when the link is followed.
    EXPECT_THAT(page->body, HasSubstr("href=\"probe?target=" + target + "&amp;debug=true\""));
}

TEST(ExporterHttp, HealthReadinessAndAReloadWithoutAList) {
    const RunningExporter exporter(Defaults());
    struct Case {
        std::string method;
        std::string path;
        int status;
        const char* says;
        const char* why;
    };
    // The last two rows ask for the same path: by POST it succeeds even with nothing to read, by
    // GET it is refused and the answer names the method to use.
    const Case cases[] = {
        {"GET", "/-/healthy", 200, "Healthy", "a service manager's check"},
        {"GET", "/-/ready", 200, "Ready", "a load balancer's check"},
        {"GET", "/sd", 200, "[]", "no list: nothing for Prometheus to scrape"},
        {"POST", "/-/reload", 200, "nothing to reload", "no list: nothing to read, no failure"},
        {"GET", "/-/reload", 405, "POST", "a followed link must not reload"},
    };
    for (const Case& c : cases) {
        // Any method but GET is sent as a POST, so a row with a third method would need a branch
        // here.
        const httplib::Result response =
            c.method == "GET" ? exporter.get(c.path) : exporter.post(c.path);
        ASSERT_TRUE(response) << c.why;
        EXPECT_EQ(response->status, c.status) << c.why;
        EXPECT_THAT(response->body, HasSubstr(c.says)) << c.why;
    }
    EXPECT_EQ(exporter.get("/sd")->get_header_value("Content-Type"), "application/json");
}

// An operator edits the list and reloads: the new list is in force for the
// probes and for service discovery at once; a list broken by the edit
// changes nothing but the metric that tells of it.
TEST(ExporterHttp, AReloadSwapsInAGoodListAndKeepsTheOldOneForABadOne) {
    // Declared first and so destroyed last: the list is named by its bare file name and read again
    // at each reload, so the folder must last as long as the exporter.
    WorkingFolder folder;
    standin::StandinServer first;
    first.start();
    standin::StandinServer second;
    second.start();
    const auto address = [](const standin::StandinServer& server) {
        return "127.0.0.1:" + std::to_string(server.port());
    };
    // A request that got no reply counts as not allowed, and the first test keeps it from being
    // read.
    const auto allowed = [](const httplib::Result& response) {
        return response && response->status == 200;
    };
    WorkingFolder::write("targets.txt", address(first) + "\n");
    ExporterSettings settings = Defaults();
    // Loaded from the file, not built in code as in the other tests, because the reload goes back
    // to this file.
    settings.targets = LoadTargetList("targets.txt");
    const RunningExporter exporter(settings);
    // The state before the reload: the first server is listed and the second is not. The edit
    // swaps the two, so each check below must turn round.
    EXPECT_TRUE(allowed(exporter.get(Target(first))));
    EXPECT_FALSE(allowed(exporter.get(Target(second))));

    WorkingFolder::write("targets.txt", address(second) + "\n");
    const httplib::Result reloaded = exporter.post("/-/reload");
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->status, 200) << reloaded->body;
    EXPECT_FALSE(allowed(exporter.get(Target(first)))) << "the old list still in force";
    EXPECT_TRUE(allowed(exporter.get(Target(second)))) << "the new list not in force";
    EXPECT_THAT(exporter.get("/sd")->body, HasSubstr("\"" + address(second) + "\""));
    const httplib::Result good = exporter.get("/metrics");
    ASSERT_TRUE(good);
    EXPECT_TRUE(PassesPromtool(good->body));
    EXPECT_THAT(good->body, HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 1\n"));

    // The first line is good and port 0 makes the second one bad. Were entries taken over one by
    // one, the first server would be allowed again after the failure.
    WorkingFolder::write("targets.txt", address(first) + "\nhost:0\n");
    const httplib::Result refused = exporter.post("/-/reload");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_THAT(refused->body, HasSubstr("targets.txt: line 2"));
    EXPECT_FALSE(allowed(exporter.get(Target(first)))) << "half of a bad list came in";
    EXPECT_TRUE(allowed(exporter.get(Target(second)))) << "the list in use was dropped";
    // Service discovery must keep to the same list as the probes, also after a refused reload.
    EXPECT_THAT(exporter.get("/sd")->body, HasSubstr("\"" + address(second) + "\""));
    const httplib::Result bad = exporter.get("/metrics");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(PassesPromtool(bad->body));
    EXPECT_THAT(bad->body, HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 0\n"));
    // Takes the value between the metric's name and the end of its line, and gives an empty string
    // when the metric is missing. The name begins with a line break, so the line's end is searched
    // for from at + 1, or that first break would be found again. With a name of 5 characters found
    // at 10 and the next break at 18, the value is 18 - 10 - 5 = 3 characters from 15 on.
    const auto successTime = [](const std::string& metrics) {
        const std::string name =
            "\nzorbalin_exporter_targets_last_reload_success_timestamp_seconds ";
        const std::size_t at = metrics.find(name);
        return at == std::string::npos
                   ? std::string()
                   : metrics.substr(at + name.size(),
                                    metrics.find('\n', at + 1) - at - name.size());
    };
    // Without this check two missing metrics would give two equal empty strings and the comparison
    // below would pass.
    EXPECT_FALSE(successTime(good->body).empty());
    EXPECT_EQ(successTime(bad->body), successTime(good->body)) << "a failed reload is no success";
}

}  // namespace
