// zorbalin-watch's configuration: what a good file gives, every kind of
// mistake told with its file and line, and no secret in any message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/WorkingFolder.h"
#include "watch/Endpoint.h"
#include "watch/WatchConfig.h"

namespace {

const std::string kDiscord = "https://discord.com/api/webhooks/123/s3cr3t-T0KEN_x";

// The issue's own example, with a list and a watch list beside it.
std::string FullConfig() {
    return "; zorbalin-watch\n"
           "[servers]\n"
           "list = config.cfg      ; config.cfg format, or HOST[:PORT] lines\n"
           "interval = 15                        ; seconds, 3 to 300\n"
           "[events]\n"
           "joins = true\n"
           "full = false\n"
           "empty_minutes = 30                    ; 0: off\n"
           "watchlist = watchlist.txt\n"
           "[discord]\n"
           "webhook = " +
           kDiscord +
           "\n"
           "[ntfy]\n"
           "topic = https://ntfy.sh/my-igi2-servers\n"
           "token = tk_secretntfytoken\n"
           "[webhook]\n"
           "url = https://example.net/igi2?key=hidden\n"
           "secret = hmac-shared-secret\n";
}

// Written as a secret's file must be: for its owner only.
void WriteOwnerOnly(const std::string& name, const std::string& bytes) {
    WorkingFolder::write(name, bytes);
    std::filesystem::permissions(
        name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void WriteLists() {
    WorkingFolder::write("config.cfg", "Serwer 1\r\n127.0.0.1\r\n26005\r\n");
    WorkingFolder::write("servers.txt", "# ours\n10.0.0.7\nhost:26002\n");
    WorkingFolder::write("watchlist.txt", "# friends\n  Zorba  \n\nG\xC3\xB3ral\n");
}

std::string Joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& problem : problems) {
        all += problem + "\n";
    }
    return all;
}

TEST(WatchConfig, AFullFileGivesEveryKeyAndItsListsWithRelativePathsFromItsFolder) {
    WorkingFolder folder;
    std::filesystem::create_directory("etc");
    std::filesystem::current_path("etc");
    WriteLists();
    std::filesystem::current_path("..");
    WriteOwnerOnly("etc/watch.conf", FullConfig());
    const SetupReading reading = ReadWatchSetup("etc/watch.conf");
    ASSERT_TRUE(reading.setup) << Joined(reading.problems);
    const WatchSetup& setup = *reading.setup;
    EXPECT_EQ(setup.config.listPath, "etc/config.cfg");
    EXPECT_EQ(setup.config.interval, std::chrono::seconds(15));
    EXPECT_TRUE(setup.config.events.joins);
    EXPECT_FALSE(setup.config.events.full);
    EXPECT_EQ(setup.config.events.emptyMinutes, 30);
    ASSERT_EQ(setup.servers.size(), 1u);
    EXPECT_EQ(setup.servers[0].name, "Serwer 1");
    EXPECT_EQ(setup.servers[0].port, 26005);
    EXPECT_EQ(setup.watchlist, (std::vector<Text>{"Zorba", PL("Góral")}))
        << "UTF-8 nicks become the server's Windows-1250; comments and blanks left out";
    ASSERT_EQ(setup.config.destinations.size(), 3u);
    const DestinationConfig& discord = setup.config.destinations[0];
    EXPECT_EQ(discord.kind, "discord");
    EXPECT_EQ(discord.url.secret(), kDiscord);
    EXPECT_EQ(discord.url.shown(), "https://discord.com/api/webhooks/123/…");
    EXPECT_FALSE(discord.secret);
    const DestinationConfig& ntfy = setup.config.destinations[1];
    EXPECT_EQ(ntfy.kind, "ntfy");
    ASSERT_TRUE(ntfy.secret);
    EXPECT_EQ(ntfy.secret->reveal(), "tk_secretntfytoken");
    const DestinationConfig& webhook = setup.config.destinations[2];
    EXPECT_EQ(webhook.kind, "webhook");
    EXPECT_EQ(webhook.url.shown(), "https://example.net/…");
    ASSERT_TRUE(webhook.secret);
    EXPECT_EQ(webhook.secret->reveal(), "hmac-shared-secret");
}

TEST(WatchConfig, OnlyTheListIsNeededAndEmptyEndpointsStayOff) {
    WorkingFolder folder;
    WriteLists();
    WriteOwnerOnly("watch.conf",
                   "[servers]\nlist = servers.txt\n[discord]\nwebhook =\n[ntfy]\ntoken =\n");
    const SetupReading reading = ReadWatchSetup("watch.conf");
    ASSERT_TRUE(reading.setup) << Joined(reading.problems);
    EXPECT_EQ(reading.setup->config.interval, kDefaultWatchInterval);
    EXPECT_FALSE(reading.setup->config.events.joins) << "joins are off by default";
    EXPECT_TRUE(reading.setup->config.destinations.empty())
        << "an empty URL leaves its destination off, and an empty token is none";
    EXPECT_EQ(reading.setup->servers.size(), 2u) << "HOST[:PORT] lines";
    EXPECT_TRUE(reading.setup->watchlist.empty());
    const WatchConfig& config = reading.setup->config;
    EXPECT_EQ(config.admin.passwordsPath, "passwords") << "beside the configuration";
    EXPECT_FALSE(config.admin.passwordsNamed) << "and it need not be there";
    EXPECT_TRUE(reading.setup->passwords.empty());
    EXPECT_TRUE(config.admin.liftBans);
    EXPECT_FALSE(config.admin.banEverywhere);
    EXPECT_EQ(config.registerKeeping.file, "") << "the default register";
    EXPECT_EQ(config.registerKeeping.journalDays, kDefaultJournalDays);
}

TEST(WatchConfig, TheAdministrationAndRegisterKeysAndThePasswordsBesideTheConfiguration) {
    WorkingFolder folder;
    std::filesystem::create_directory("etc");
    WorkingFolder::write("etc/servers.txt", "10.0.0.7\nhost:26002\n");
    WriteOwnerOnly("etc/passwords", "host:26002:pass:with:colons\n");
    WriteOwnerOnly("etc/watch.conf",
                   "[servers]\nlist = servers.txt\n"
                   "[admin]\npasswords =\nlift_bans = false\nban_everywhere = true\n"
                   "[register]\nfile = state/register.sqlite\njournal_days = 0\n");
    const SetupReading reading = ReadWatchSetup("etc/watch.conf");
    ASSERT_TRUE(reading.setup) << Joined(reading.problems);
    const WatchSetup& setup = *reading.setup;
    EXPECT_EQ(setup.config.admin.passwordsPath, "etc/passwords")
        << "an empty key is the default, as an empty register file is";
    EXPECT_FALSE(setup.config.admin.liftBans);
    EXPECT_TRUE(setup.config.admin.banEverywhere);
    EXPECT_EQ(setup.config.registerKeeping.file, "etc/state/register.sqlite");
    EXPECT_EQ(setup.config.registerKeeping.journalDays, 0);
    ASSERT_EQ(setup.passwords.size(), 1u);
    EXPECT_EQ(setup.passwords[0].server, 1u);
    EXPECT_EQ(setup.passwords[0].password.reveal(), "pass:with:colons");
}

TEST(WatchConfig, EachMistakeIsToldWithItsFileAndLineAndNoSecret) {
    struct Case {
        std::string content;
        std::string expected;  // a piece of the one problem told
        const char* why;
    };
    const std::string list = "[servers]\nlist = servers.txt\n";
    const Case cases[] = {
        {"", "watch.conf: no server list", "an empty file names no list"},
        {list + "[discord]\nwebhook = http://discord.com/api/webhooks/123/s3cr3t-T0KEN_x\n",
         "watch.conf:4: http:// is taken only for this machine", "plain HTTP to another host"},
        {list + "[discord]\nwebhook = https://discord.com/channels/123/s3cr3t-T0KEN_x\n",
         "watch.conf:4: a Discord webhook URL is", "a channel's link is no webhook"},
        {list + "[ntfy]\ntopic = https://user:s3cr3t-T0KEN_x@ntfy.sh/topic\n",
         "watch.conf:4: a user or password in the URL", "credentials belong in token"},
        {list + "[webhook]\nurl = ftp://example.net/s3cr3t-T0KEN_x\n",
         "watch.conf:4: the URL must start with https://", "another scheme"},
        {list + "[events]\njoin = true\n", "watch.conf:4: unknown key 'join' in [events]",
         "a misspelt key is not silently left at its default"},
        {list + "[event]\njoins = true\n", "watch.conf:3: unknown section [event]",
         "a misspelt section"},
        {list + "interval = 2\n", "watch.conf:3: the interval '2' is not a number",
         "below 3 seconds"},
        {list + "interval = 301\n", "watch.conf:3: the interval '301'", "above 300"},
        {list + "interval = 10s\n", "watch.conf:3: the interval '10s'", "no units"},
        {list + "interval = 10\ninterval = 20\n", "watch.conf:4: key 'interval' is given twice",
         "which one would count?"},
        {"list = servers.txt\n" + list, "watch.conf:1: key 'list' comes before any [section]",
         "a key needs its section"},
        {list + "[events]\nfull = yes\n", "watch.conf:4: 'yes' is neither true nor false",
         "one spelling of a switch"},
        {"[servers]\nlist = missing.txt\n", "watch.conf:2: missing.txt: File not found",
         "a list that cannot be read, at its key's line"},
        {"[servers]\nlist = bad.txt\n", "watch.conf:2: bad.txt: line 2: the port",
         "a list line that names no server"},
        {list + "[events]\nwatchlist = nobody.txt\n", "watch.conf:4: nobody.txt: File not found",
         "a watch list that cannot be read"},
        {list + "[ntfy]\ntoken = s3cr3t-T0KEN_x\n", "watch.conf: [ntfy] has a token but no topic",
         "a token with nowhere to go"},
        {list + "interval: 10\n", "watch.conf:3: not a 'key = value' line",
         "one way to give a key, though INI readers take ':' too"},
        {list + "interval 10\n", "watch.conf:3: neither a [section] heading nor", "no '=' at all"},
        {list + "[events\njoins = true\n", "watch.conf:3: neither a [section] heading nor",
         "a heading left open"},
        {list + "[events]\njoins = true\n[events]\nfull = true\n",
         "watch.conf:5: section [events] is given twice", "at the second heading"},
        {list + "[ntfy]\ntoken = " + std::string(3000, 'x') + "s3cr3t-T0KEN_x\n",
         "watch.conf:4: the line is longer than 2048 bytes", "a line too long is not cut"},
        {list + "[admin]\nlift_bans = 1\n", "watch.conf:4: '1' is neither true nor false",
         "a switch of the administration"},
        {list + "[admin]\npasswords = nowhere\n", "nowhere: File not found",
         "a passwords file the configuration names must be there"},
        {list + "[register]\njournal_days = 367\n",
         "watch.conf:4: journal_days '367' is not a number of days from 0 (none) to 366",
         "beyond a year"},
        {list + "[register]\njournal_days = -1\n", "watch.conf:4: journal_days '-1'",
         "no negative days"},
        {list + "[admin]\npasswords = passwords.txt\n",
         "passwords.txt:1: the password of 10.0.0.7:26001 is empty",
         "the passwords file's problems are the configuration's, with their own line"},
    };
    for (const Case& c : cases) {
        WorkingFolder folder;
        WriteLists();
        WorkingFolder::write("bad.txt", "10.0.0.7\nhost:99999\n");
        WriteOwnerOnly("passwords.txt", "10.0.0.7:26001:\n");
        WriteOwnerOnly("watch.conf", c.content);
        const SetupReading reading = ReadWatchSetup("watch.conf");
        EXPECT_FALSE(reading.setup) << c.why;
        ASSERT_EQ(reading.problems.size(), 1u) << c.why << "\n" << Joined(reading.problems);
        EXPECT_NE(reading.problems[0].find(c.expected), std::string::npos) << c.why << "\n"
                                                                           << reading.problems[0];
        EXPECT_EQ(reading.problems[0].find("s3cr3t"), std::string::npos)
            << "a secret told: " << reading.problems[0];
    }
}

// The INI forms people write: comments after a value with ";" or "#", keys
// indented or not, CR LF lines and a UTF-8 byte-order mark.
// The rules file is read with the configuration, from its folder, and
// refused as the configuration is: a rule that cannot be read, or that names
// a server the list lacks (it would sit idle unseen), keeps the service from
// starting, told with the rules file's line.
TEST(WatchConfig, TheRulesFileIsReadWithItAndEachOfItsMistakesRefusesTheStart) {
    const std::string rule =
        "[[rule]]\nname = \"ping\"\npreset = \"ping\"\nmax_ping = 250\nover = \"3m\"\n"
        "grace = \"60s\"\n";
    struct Case {
        const char* why;
        std::optional<std::string> rules;  // none: no such file
        std::string problem;               // empty: read
    };
    const Case cases[] = {
        {"its servers by HOST:PORT", rule + "servers = [\"10.0.0.7:26001\", \"host:26002\"]\n", ""},
        {"every server", rule, ""},
        {"an unknown key, at its line", rule + "max_pings = 300\n", "etc/rules.toml:7: "},
        {"a server the list lacks", rule + "servers = [\"10.0.0.7:26001\", \"Nowhere\"]\n",
         "etc/rules.toml:1: rule 'ping': the server 'Nowhere' is not in the server list"},
        {"no rules file", std::nullopt, "etc/rules.toml: "},
    };
    for (const Case& c : cases) {
        WorkingFolder folder;
        std::filesystem::create_directory("etc");
        WorkingFolder::write("etc/servers.txt", "10.0.0.7\nhost:26002\n");
        WriteOwnerOnly("etc/watch.conf",
                       "[servers]\nlist = servers.txt\n[rules]\nfile = rules.toml\n");
        if (c.rules) {
            WorkingFolder::write("etc/rules.toml", *c.rules);
        }
        const SetupReading reading = ReadWatchSetup("etc/watch.conf");
        if (c.problem.empty()) {
            ASSERT_TRUE(reading.setup) << c.why << ": " << Joined(reading.problems);
            EXPECT_EQ(reading.setup->config.rulesFile, "etc/rules.toml") << c.why;
            ASSERT_EQ(reading.setup->rules.rules.size(), 1u) << c.why;
            EXPECT_EQ(reading.setup->rules.rules[0].name, "ping") << c.why;
            continue;
        }
        EXPECT_FALSE(reading.setup) << c.why;
        ASSERT_EQ(reading.problems.size(), 1u) << c.why << ": " << Joined(reading.problems);
        EXPECT_TRUE(reading.problems[0].starts_with(c.problem))
            << c.why << ": " << reading.problems[0];
    }
}

TEST(WatchConfig, CommentsIndentsAndLineEndsAreRead) {
    WorkingFolder folder;
    WriteLists();
    WriteOwnerOnly("watch.conf",
                   "\xEF\xBB\xBF[servers]\r\n"
                   "  list = servers.txt   # HOST[:PORT] lines\r\n"
                   "\tinterval = 20 ; seconds\r\n"
                   "# [events] is left at its defaults\r\n"
                   "; so is everything else\r\n");
    const SetupReading reading = ReadWatchSetup("watch.conf");
    ASSERT_TRUE(reading.setup) << Joined(reading.problems);
    EXPECT_EQ(reading.setup->config.listPath, "servers.txt");
    EXPECT_EQ(reading.setup->config.interval, std::chrono::seconds(20));
}

TEST(WatchConfig, AMissingFileAndEveryProblemOfOneFileAreTold) {
    WorkingFolder folder;
    const SetupReading missing = ReadWatchSetup("watch.conf");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0], "watch.conf: File not found");

    WriteOwnerOnly("watch.conf", "[servers]\ninterval = 0\n[discord]\nwebhook = nonsense\n");
    const SetupReading several = ReadWatchSetup("watch.conf");
    EXPECT_EQ(several.problems.size(), 3u) << "--check tells them all at once\n"
                                           << Joined(several.problems);
}

TEST(RedactedUrl, ShowsWhereButNeverTheSecretPart) {
    struct Case {
        std::string url;
        EndpointRole role;
        std::string shown;
        const char* why;
    };
    const Case cases[] = {
        {"https://discord.com/api/webhooks/123/TOKEN", EndpointRole::DiscordWebhook,
         "https://discord.com/api/webhooks/123/…", "the id names the webhook, the token is hidden"},
        {"https://Discord.com/api/v10/webhooks/9/TOKEN", EndpointRole::DiscordWebhook,
         "https://discord.com/api/v10/webhooks/9/…", "a versioned path; the host in lower case"},
        {"http://127.0.0.1:8443/api/webhooks/1/TOKEN", EndpointRole::DiscordWebhook,
         "http://127.0.0.1:8443/api/webhooks/1/…", "the tests' local receiver"},
        {"https://ntfy.sh/TOKEN", EndpointRole::NtfyTopic, "https://ntfy.sh/…",
         "a topic is as secret as a token"},
        {"https://[::1]:9/TOKEN?x=TOKEN", EndpointRole::Webhook, "https://[::1]:9/…",
         "path and query hidden"},
        {"https://example.net", EndpointRole::Webhook, "https://example.net/", "nothing to hide"},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<RedactedUrl> url = RedactedUrl::Make(c.url, c.role, problem);
        ASSERT_TRUE(url) << c.why << ": " << problem;
        EXPECT_EQ(url->shown(), c.shown) << c.why;
        EXPECT_EQ(url->secret(), c.url) << c.why;
    }
}

TEST(RedactedUrl, RefusesWhatIsNoEndpointAndNeverRepeatsIt) {
    struct Case {
        std::string url;
        EndpointRole role;
        const char* expected;  // a piece of the problem told
        const char* why;
    };
    const Case cases[] = {
        {"https://discord.com/api/webhooks/1/s3cr3t?wait=true", EndpointRole::DiscordWebhook,
         "a Discord webhook URL is", "the program adds ?wait itself"},
        {"https://ntfy.sh/s3cr3t#part", EndpointRole::NtfyTopic, "an ntfy topic URL is",
         "a fragment is no part of a topic"},
        {"https://ntfy.sh/a/s3cr3t", EndpointRole::NtfyTopic, "an ntfy topic URL is",
         "a topic is one path segment"},
        {"https://[::1/s3cr3t", EndpointRole::Webhook, "not a URL", "an IPv6 host left open"},
        {"https://example.net:0/s3cr3t", EndpointRole::Webhook, "the port", "port 0"},
        {"https://example.net:65536/s3cr3t", EndpointRole::Webhook, "not a URL",
         "a port beyond 65535"},
        {"https:///s3cr3t", EndpointRole::Webhook, "no host", "no host"},
        {"https://u:s3cr3t@example.net/", EndpointRole::Webhook, "a user or password",
         "credentials in the URL"},
        {"example.net/s3cr3t", EndpointRole::Webhook, "not a URL", "no scheme"},
        {"https://example.net/s3cr3t here", EndpointRole::Webhook, "no spaces", "a space"},
        {"http://localhost.example.net/s3cr3t", EndpointRole::Webhook, "http:// is taken only",
         "a name that only starts like this machine's"},
        {"https://disc\xffo]rd.com/api/webhooks/12345/s3cr3t", EndpointRole::DiscordWebhook,
         "not a URL", "a host Qt cannot use: a byte that is no UTF-8, a bracket"},
        {"https://disc\xfford.com/api/webhooks/12345/s3cr3t", EndpointRole::DiscordWebhook,
         "not a URL", "a host that is no UTF-8"},
        {"https://disc]ord.com/api/webhooks/12345/s3cr3t", EndpointRole::DiscordWebhook,
         "not a URL", "a bracket outside an IPv6 address"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(RedactedUrl::Make(c.url, c.role, problem)) << c.why;
        EXPECT_NE(problem.find(c.expected), std::string::npos) << c.why << ": " << problem;
        EXPECT_EQ(problem.find("s3cr3t"), std::string::npos) << c.why << ": " << problem;
    }
}

#ifdef ZB_SOURCE_DIR
std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The example the package installs is read as a user's file would be, and
// shows every key at its default: copied as it is, it watches the list and
// tells nobody.
TEST(WatchConfigExample, ReadsAndShowsEveryKeyAtItsDefault) {
    const std::string example = SourceFile("packaging/watch/watch.conf");
    const ConfigReading reading = ParseWatchConfig(example, "/etc/zorbalin/watch.conf");
    ASSERT_TRUE(reading.config) << Joined(reading.problems);
    const WatchConfig& config = *reading.config;
    EXPECT_EQ(config.listPath, "/etc/zorbalin/config.cfg");
    EXPECT_EQ(config.interval, kDefaultWatchInterval);
    EXPECT_FALSE(config.events.joins);
    EXPECT_FALSE(config.events.full);
    EXPECT_EQ(config.events.emptyMinutes, 0);
    EXPECT_EQ(config.watchlistPath, "");
    EXPECT_TRUE(config.destinations.empty());
    for (const ConfigKeyName& key : WatchConfigKeys()) {
        EXPECT_NE(example.find("\n" + key.name + " ="), std::string::npos)
            << key.name << " is not in the example";
    }
}

// Every key and section is named in the manual page and in the example of
// docs/WATCH.md, so that no key is there for the program alone.
TEST(WatchConfigExample, TheManualPageAndTheGuideNameEveryKey) {
    const std::string manual = SourceFile("packaging/watch/zorbalin-watch.1.in");
    const std::string guide = SourceFile("docs/WATCH.md");
    for (const ConfigKeyName& key : WatchConfigKeys()) {
        const std::string section = "[" + key.section + "]";
        EXPECT_NE(manual.find(".B " + section), std::string::npos)
            << section << " is not in the manual page";
        EXPECT_TRUE(std::regex_search(manual, std::regex("\\b" + key.name + "\\b")))
            << key.name << " is not in the manual page";
        EXPECT_NE(guide.find("\n    " + section + "\n"), std::string::npos)
            << section << " is not in WATCH.md's example";
        EXPECT_NE(guide.find("\n    " + key.name + " ="), std::string::npos)
            << key.name << " is not in WATCH.md's example";
    }
}
#endif

}  // namespace
