// zorbalin-watch run as a process, as a user tries a configuration: --check
// and --once against stand-in servers on 127.0.0.1. No secret of the
// configuration reaches its output.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"
#include "support/WorkingFolder.h"
#include "watch/WatchConfig.h"

namespace {

const std::string kToken = "Wh00k-T0ken_s3cr3t";
// Differs from kToken, so a leak of the separate secret key is told apart from a leak of the URL's
// secret part.
const std::string kNtfyToken = "tk_n7fys3cr3t";

// A URL of the role's form, the token in its secret part.
std::string UrlOf(EndpointRole role) {
    // There is no default case: a role without a case here falls through to the empty URL below,
    // which would end up in the configuration as a key without a value.
    switch (role) {
        case EndpointRole::DiscordWebhook:
            return "https://discord.com/api/webhooks/123/" + kToken;
        case EndpointRole::NtfyTopic:
            return "https://ntfy.sh/" + kToken;
        case EndpointRole::Webhook:
            return "https://example.net/" + kToken;
    }
    return {};
}

// A section for every kind of destination the program has, in their order
// (Discord's, then ntfy's, ...), each with its secret where it takes one:
// a kind without its line in WatchMain ends --once.
std::string EveryDestination() {
    std::string sections;
    // The sections come from the program's own table, so a new kind joins the tests without an
    // edit here, provided its role has a case in UrlOf.
    for (const DestinationKind& kind : DestinationKinds()) {
        sections += "[" + kind.section + "]\n" + kind.urlKey + " = " + UrlOf(kind.role) + "\n";
        if (!kind.secretKey.empty()) {
            sections += kind.secretKey + " = " + kNtfyToken + "\n";
        }
    }
    return sections;
}

void WriteConfig(const std::string& destinations) {
    WorkingFolder::write("watch.conf",
                         "[servers]\nlist = config.cfg\ninterval = 10\n" + destinations);
    // Replaces the file's mode with read and write for the owner alone, since the file holds
    // secrets. The relative name resolves only while the test's WorkingFolder exists.
    std::filesystem::permissions(
        "watch.conf", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

QStringList Arguments(const WorkingFolder& folder, const char* mode) {
    return {QStringLiteral("--config"), Utf8(folder.path() + "/watch.conf"),
            QString::fromUtf8(mode)};
}

// Searches both streams for both secrets, whichever of them the configuration used, so it suits
// valid and refused configurations alike.
void ExpectNoSecret(const ProgramRun& run) {
    for (const std::string& secret : {kToken, kNtfyToken}) {
        EXPECT_EQ(run.err().find(secret), std::string::npos) << run.err();
        EXPECT_EQ(run.out().find(secret), std::string::npos) << run.out();
    }
}

TEST(WatchProgram, OncePollsEveryServerAndPrintsWhatEachShowsInTheListsOrder) {
    WorkingFolder folder;
    standin::StandinServer alpha;
    alpha.start();
    standin::StandinServer beta;
    beta.start();
    // An entry of the list is three lines, name, host and port, each ended by CRLF.
    WorkingFolder::write("config.cfg", "Alpha\r\n127.0.0.1\r\n" + std::to_string(alpha.port()) +
                                           "\r\nBeta\r\n127.0.0.1\r\n" +
                                           std::to_string(beta.port()) + "\r\n");
    // Every kind of destination, each made as the watching makes it; only
    // Discord's card is sent for a poll.
    WriteConfig(EveryDestination());
    {
        ProgramRun once(ZB_WATCH_EXECUTABLE, Arguments(folder, "--once"));
        ASSERT_EQ(once.exitStatus(), 0) << once.err();
        const std::vector<std::string> lines = once.outLines();
        // Two lines belong to each server, its state and then its card: 0 and 1 are Alpha's, 2 and
        // 3 are Beta's. This is an ASSERT because the lines are indexed below.
        ASSERT_EQ(lines.size(), 4u) << "each server's state and the card it would post\n"
                                    << once.out();
        // rfind with position 0 can match only at the start, so a result of 0 means the line
        // begins with this text.
        EXPECT_EQ(
            lines[0].rfind(
                "server=Alpha host=127.0.0.1:" + std::to_string(alpha.port()) + " state=up ", 0),
            0u)
            << lines[0];
        EXPECT_NE(lines[0].find(" map=Sandstorm players="), std::string::npos) << lines[0];
        // The token is the last part of the configured URL; the printed one has an ellipsis in its
        // place.
        EXPECT_EQ(lines[1].rfind("  POST https://discord.com/api/webhooks/123/…?wait=true "
                                 "{\"allowed_mentions\"",
                                 0),
                  0u)
            << lines[1];
        EXPECT_NE(lines[1].find("\"title\":\"Alpha\""), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2].rfind("server=Beta ", 0), 0u) << lines[2];
        EXPECT_EQ(once.err(), "") << "one poll makes no event";
        ExpectNoSecret(once);
    }
    // Beta's port stays in the list, so the next run polls a server that is gone while Alpha still
    // answers.
    beta.stop();
    ProgramRun closed(ZB_WATCH_EXECUTABLE, Arguments(folder, "--once"));
    // One server that does not answer is enough for status 2, though Alpha is up. Both servers
    // still get their two lines.
    EXPECT_EQ(closed.exitStatus(), 2) << "a closed port, as zorbalin-query tells it";
    ASSERT_EQ(closed.outLines().size(), 4u) << closed.out();
    EXPECT_NE(closed.outLines()[0].find("state=up"), std::string::npos);
    EXPECT_NE(closed.outLines()[2].find("state=not_answering problem="), std::string::npos)
        << closed.outLines()[2];
    // JSON writes the colour as a decimal number, so the text searched for is 15965202.
    EXPECT_NE(closed.outLines()[3].find(std::to_string(0xf39c12)), std::string::npos)
        << "an amber card: " << closed.outLines()[3];
}

TEST(WatchProgram, CheckTellsEveryProblemInLogfmtOrWhereItWouldSend) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "Alpha\r\n127.0.0.1\r\n26001\r\n");
    WriteConfig(EveryDestination());
    {
        ProgramRun check(ZB_WATCH_EXECUTABLE, Arguments(folder, "--check"));
        ASSERT_EQ(check.exitStatus(), 0) << check.err();
        EXPECT_NE(check.err().find(" level=info msg=\"configuration valid\" "), std::string::npos)
            << check.err();
        EXPECT_NE(check.err().find(" servers=1 interval=10s "
                                   "discord=https://discord.com/api/webhooks/123/… "
                                   "ntfy=https://ntfy.sh/…"),
                  std::string::npos)
            << check.err();
        EXPECT_EQ(check.out(), "");
        ExpectNoSecret(check);
    }
    // Discord's and ntfy's sections are well formed; the two mistakes are both in [webhook], whose
    // URL is http where UrlOf gives https, and whose second key is unknown.
    WriteConfig("[discord]\nwebhook = https://discord.com/api/webhooks/123/" + kToken +
                "\n[ntfy]\ntopic = https://ntfy.sh/" + kToken + "\ntoken = " + kNtfyToken +
                "\n[webhook]\nurl = http://example.net/" + kToken + "\nsecrets = x\n");
    ProgramRun bad(ZB_WATCH_EXECUTABLE, Arguments(folder, "--check"));
    EXPECT_EQ(bad.exitStatus(), 64);
    std::size_t lines = 0;
    // Counts the matches: find moves at to the next one, and ++at steps past its first letter so
    // that the same match is not found again. The loop ends on npos before at is increased.
    for (std::size_t at = 0; (at = bad.err().find("level=error", at)) != std::string::npos; ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << "the URL and the unknown key, each a line\n" << bad.err();
    EXPECT_NE(bad.err().find(":11: unknown key 'secrets' in [webhook]"), std::string::npos)
        << bad.err();
    ExpectNoSecret(bad);
}

// --check reads the rules file: each rule a line (its name, preset, servers
// and mode), or the file's mistake with its line, and then it exits 64.
TEST(WatchProgram, CheckLogsEachRuleOrTheRulesFilesMistake) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "Alpha\r\n127.0.0.1\r\n26001\r\n");
    WriteConfig("[rules]\nfile = rules.toml\n");
    // The second rule gives no preset, servers or mode, so its log line shows what stands in for
    // them: when, all and dry-run.
    WorkingFolder::write("rules.toml",
                         "[[rule]]\nname = \"names\"\npreset = \"names\"\nwords = [\"hack\"]\n"
                         "servers = [\"Alpha\"]\nmode = \"enforce\"\n"
                         "[[rule]]\nname = \"night\"\nwhen = \"map_change\"\n"
                         "do = [{ tell = \"map {map}\" }]\n");
    ProgramRun check(ZB_WATCH_EXECUTABLE, Arguments(folder, "--check"));
    ASSERT_EQ(check.exitStatus(), 0) << check.err();
    EXPECT_NE(check.err().find(" rules=2"), std::string::npos) << check.err();
    EXPECT_NE(check.err().find("msg=rule name=names preset=names servers=Alpha mode=enforce\n"),
              std::string::npos)
        << check.err();
    EXPECT_NE(check.err().find("msg=rule name=night preset=when servers=all mode=dry-run\n"),
              std::string::npos)
        << check.err();

    // Only the rules file is replaced; watch.conf still points to it.
    WorkingFolder::write("rules.toml",
                         "[[rule]]\nname = \"names\"\npreset = \"names\"\n"
                         "words = [\"hack\"]\nservers = [\"Beta\"]\n");
    ProgramRun bad(ZB_WATCH_EXECUTABLE, Arguments(folder, "--check"));
    EXPECT_EQ(bad.exitStatus(), 64);
    EXPECT_NE(bad.err().find("rules.toml:1: rule 'names': the server 'Beta' is not in the server "
                             "list"),
              std::string::npos)
        << bad.err();
}

// The servers of the passwords file: --check names them, --once logs in to
// each and says whether the password was taken, and no password is in
// either's output.
TEST(WatchProgram, CheckNamesTheAdministeredServersAndOnceLogsInToEach) {
    WorkingFolder folder;
    // The colon and the # are deliberate: an entry is host:port:password, so the password has to
    // be read whole, with its own colon, for Alpha's login to be accepted.
    const std::string password = "s3cr3t:Pa55#w";
    standin::StandinServer alpha;
    alpha.setPassword(Text::FromBytes(password));
    alpha.start();
    standin::StandinServer beta;
    beta.start();
    const std::string alphaHost = "127.0.0.1:" + std::to_string(alpha.port());
    const std::string betaHost = "127.0.0.1:" + std::to_string(beta.port());
    WorkingFolder::write("config.cfg", "Alpha\r\n127.0.0.1\r\n" + std::to_string(alpha.port()) +
                                           "\r\nBeta\r\n127.0.0.1\r\n" +
                                           std::to_string(beta.port()) + "\r\n");
    WorkingFolder::write(
        "passwords", alphaHost + ":" + password + "\n" + betaHost + ":" + password + "-wrong\n");
    std::filesystem::permissions(
        "passwords", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    WriteConfig("[register]\nfile = register.sqlite\n");

    ProgramRun check(ZB_WATCH_EXECUTABLE, Arguments(folder, "--check"));
    ASSERT_EQ(check.exitStatus(), 0) << check.err();
    EXPECT_NE(check.err().find(" administered=2"), std::string::npos) << check.err();
    EXPECT_NE(check.err().find("msg=administered server=Alpha host=" + alphaHost),
              std::string::npos)
        << check.err();
    EXPECT_NE(check.err().find("msg=administered server=Beta host=" + betaHost), std::string::npos)
        << check.err();

    ProgramRun once(ZB_WATCH_EXECUTABLE, Arguments(folder, "--once"));
    // A refused login is logged as an error but leaves the status at 0, unlike a server that does
    // not answer.
    EXPECT_EQ(once.exitStatus(), 0) << once.err();
    EXPECT_NE(once.err().find("level=info msg=\"login accepted\" server=Alpha host=" + alphaHost),
              std::string::npos)
        << once.err();
    EXPECT_NE(once.err().find("level=error msg=\"login refused\" server=Beta host=" + betaHost),
              std::string::npos)
        << once.err();
    for (const ProgramRun* run : {&check, &once}) {
        // Both passwords begin with this fragment, so it also finds the wrong one, or one cut off
        // at its colon.
        EXPECT_EQ(run->err().find("s3cr3t"), std::string::npos) << run->err();
        EXPECT_EQ(run->out().find("s3cr3t"), std::string::npos) << run->out();
    }
}

// --log.level and --log.format as the exporter takes them: JSON lines, the
// info lines left out at warn, and a word neither knows refused.
TEST(WatchProgram, TheLogOptionsAreTheExportersOwn) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "Alpha\r\n127.0.0.1\r\n26001\r\n");
    WriteConfig("");
    // Each call starts a new --check on the same configuration, with the log options placed after
    // the mode.
    const auto run = [&folder](std::initializer_list<const char*> options) {
        QStringList arguments = Arguments(folder, "--check");
        for (const char* option : options) {
            arguments.append(QString::fromUtf8(option));
        }
        return ProgramRun(ZB_WATCH_EXECUTABLE, arguments);
    };
    ProgramRun json = run({"--log.format=json"});
    ASSERT_EQ(json.exitStatus(), 0) << json.err();
    // Only the start of the line is compared, because the time that follows differs from run to
    // run.
    EXPECT_EQ(json.err().rfind("{\"time\":", 0), 0u) << json.err();
    EXPECT_NE(json.err().find(R"("level":"info","msg":"configuration valid")"), std::string::npos)
        << json.err();
    // Here the option and its value are two arguments, while the other runs join them with an
    // equals sign; both forms have to work.
    ProgramRun quiet = run({"--log.level", "warn"});
    EXPECT_EQ(quiet.exitStatus(), 0) << quiet.err();
    EXPECT_EQ(quiet.err(), "") << "info is below warn";
    for (const char* wrong : {"--log.level=verbose", "--log.format=text"}) {
        ProgramRun refused = run({wrong});
        // The same status as for a mistake in the configuration or the rules file.
        EXPECT_EQ(refused.exitStatus(), 64) << wrong;
        EXPECT_NE(refused.err().find("bad value"), std::string::npos) << refused.err();
    }
}

}  // namespace
