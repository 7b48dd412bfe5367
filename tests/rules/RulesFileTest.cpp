/*
 * Feeds rule texts to ParseRules and checks the outcome, which holds either a RuleSet or a
 * RulesError. Two tables drive the bulk of it: texts that must be read, each with a function that
 * inspects the resulting rules, and texts that must be refused, each with the line and a piece of
 * the message expected. Two further tests cover which of several mistakes is told and how
 * ReadRulesFile treats files on disk. Lines are counted from 1, and 0 stands for a problem with
 * the file as a whole, so the layout of each sample text is part of its test.
 */
#include "rules/RulesFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "support/WorkingFolder.h"

namespace rules {
namespace {

using namespace std::chrono_literals;

// Gives printable text for either outcome, so a failed assertion can stream it without first
// knowing which alternative is held. The error is looked for with get_if, which gives null instead
// of throwing when a RuleSet is there.
std::string Shown(const RulesOutcome& outcome) {
    if (const auto* error = std::get_if<RulesError>(&outcome)) {
        return Describe(*error, "rules.toml");
    }
    return "rules read";
}

// Calling front() on an empty vector is undefined, so any count other than one gives an empty
// default rule instead. A file read into no rules or two then shows up as ordinary failed
// expectations on the fields.
const Rule& Only(const RuleSet& set) {
    // Static because the function returns a reference: a local default rule would be gone by the
    // time the caller read it.
    static const Rule kNone{};
    return set.rules.size() == 1 ? set.rules.front() : kNone;
}

// --- Files that are read, and what they give.

struct GoodCase {
    const char* why;
    std::string file;
    // Called only after the outcome is known to hold a RuleSet, so a check may look at the rules
    // straight away. It returns void, which the ASSERT macros need in order to leave it early.
    std::function<void(const RuleSet&)> check;
};

// The table is a function's static, so it is built on the first call and not during program start,
// when other files' statics may not exist yet. Callers get a reference to that one copy.
const std::vector<GoodCase>& GoodCases() {
    static const std::vector<GoodCase> cases = {
        {"the ping preset as its example has it",
         R"([[rule]]
name = "ping"
preset = "ping"
servers = "all"
mode = "dry-run"
max_ping = 250
over = "3m"
grace = "60s"
)",
         [](const RuleSet& set) {
             const Rule& rule = Only(set);
             EXPECT_EQ(rule.name, "ping");
             EXPECT_EQ(rule.line, 1);
             EXPECT_EQ(rule.preset, Rule::Preset::Ping);
             EXPECT_TRUE(rule.servers.all);
             EXPECT_EQ(rule.mode, Mode::DryRun);
             EXPECT_EQ(rule.ping.maxPing, 250);
             // The file says "3m"; durations compare by length, so 3 × 60 = 180 seconds matches
             // whatever unit the text used.
             EXPECT_EQ(rule.ping.over, 180s);
             EXPECT_EQ(rule.ping.grace, 60s);
             // The mode is dry-run and this is still true: punishes() goes by what the rule would
             // do to a player, not by whether it is being enforced.
             EXPECT_TRUE(rule.punishes());
         }},
        {"the names preset: its words in Windows-1250, Polish letters as the server has them",
         "[[rule]]\nname = \"names\"\npreset = \"names\"\nwords = [\"cheat\", \"ściema\"]\n"
         "mode = \"enforce\"\ngrace = \"90s\"\n",
         [](const RuleSet& set) {
             const Rule& rule = Only(set);
             EXPECT_EQ(rule.preset, Rule::Preset::Names);
             EXPECT_EQ(rule.mode, Mode::Enforce);
             // The file is UTF-8, where ś takes two bytes, while the words are held in
             // Windows-1250, where it takes one. PL gives the expected bytes in that form; "cheat"
             // needs no PL because ASCII letters are the same in both.
             EXPECT_EQ(rule.names.words, (std::vector<Text>{"cheat", PL("ściema")}));
             EXPECT_EQ(rule.names.grace, 90s);
         }},
        {"the evasion preset, notifying unless it says kick",
         R"([[rule]]
name = "evasion"
preset = "evasion"

[[rule]]
name = "evasion-kick"
preset = "evasion"
then = "kick"
)",
         [](const RuleSet& set) {
             // Fatal, since the lines below index the vector. It leaves this lambda alone, so the
             // loop over the cases goes on with the next one.
             ASSERT_EQ(set.rules.size(), 2u);
             EXPECT_EQ(set.rules[0].evasion.then, EvasionPreset::Then::Notify);
             EXPECT_FALSE(set.rules[0].punishes());
             EXPECT_EQ(set.rules[1].evasion.then, EvasionPreset::Then::Kick);
             EXPECT_EQ(set.rules[1].line, 5);
             EXPECT_TRUE(set.rules[1].punishes());
         }},
        {"the restart preset: warn's offsets earliest first whatever their order, the hook as "
         "its argv",
         R"([[rule]]
name = "restart"
preset = "restart"
at = "05:00"
players_at_most = 2
max_postpone = "2h"
warn = ["1m", "10m", "5m"]
hook = ["/usr/local/bin/restart-igi2", "{host}", "{port}"]
hook_time_limit = "2m"
back_within = "3m"
maps = ["sandstorm", "timberland"]
)",
         [](const RuleSet& set) {
             const RestartPreset& restart = Only(set).restart;
             // A time of day is held as minutes since midnight: "05:00" is 5 × 60 = 300.
             EXPECT_EQ(restart.at, TimeOfDay{300});
             EXPECT_EQ(restart.playersAtMost, 2);
             EXPECT_EQ(restart.maxPostpone, 2h);
             // The file gives 1m, 10m, 5m. An offset counts back from the restart, so the largest
             // is the earliest warning and the sorted order is descending: 10, 5, 1.
             EXPECT_EQ(restart.warn, (std::vector<Seconds>{10min, 5min, 1min}));
             // The argv stays a list of separate arguments, with {host} and {port} still unfilled:
             // reading the file puts no values in their place.
             EXPECT_EQ(restart.hook,
                       (std::vector<Text>{"/usr/local/bin/restart-igi2", "{host}", "{port}"}));
             EXPECT_EQ(restart.hookTimeLimit, 2min);
             EXPECT_EQ(restart.backWithin, 3min);
             EXPECT_EQ(restart.maps, (std::vector<Text>{"sandstorm", "timberland"}));
         }},
        {"what a preset leaves out is its default: dry run, every server, the model's values",
         R"([[rule]]
name = "ping"
preset = "ping"
max_ping = 300

[[rule]]
name = "restart"
preset = "restart"
at = "23:59"
hook = ['C:\zorbalin\restart.exe']
)",
         [](const RuleSet& set) {
             ASSERT_EQ(set.rules.size(), 2u);
             const Rule& ping = set.rules[0];
             EXPECT_EQ(ping.mode, Mode::DryRun);
             EXPECT_TRUE(ping.servers.all);
             // Compared with a freshly built preset and not with a number, so changing the default
             // in the model does not break this test. What is checked is that reading leaves an
             // absent key's field alone.
             EXPECT_EQ(ping.ping.over, PingPreset{}.over);
             EXPECT_EQ(ping.ping.grace, PingPreset{}.grace);
             const RestartPreset& restart = set.rules[1].restart;
             EXPECT_EQ(restart.at, TimeOfDay{23 * 60 + 59});
             EXPECT_EQ(restart.warn, RestartPreset{}.warn);
             // Unlike its neighbours this default is written out, so a change of backWithin's
             // default in the model has to be made here too.
             EXPECT_EQ(restart.backWithin, 120s);
             EXPECT_EQ(restart.hookTimeLimit, RestartPreset{}.hookTimeLimit);
             EXPECT_TRUE(restart.maps.empty());
         }},
        {"servers by name and HOST:PORT, checked against the list later, not here",
         "[[rule]]\nname = \"p\"\npreset = \"ping\"\nmax_ping = 250\n"
         "servers = [\"Ogólny\", \"203.0.113.5:26001\"]\n",
         [](const RuleSet& set) {
             const ServerChoice& servers = Only(set).servers;
             EXPECT_FALSE(servers.all);
             // Names and addresses go into one list of plain texts, in the order written. Nothing
             // splits off the port, and the name is converted to Windows-1250 like any other text.
             EXPECT_EQ(servers.names, (std::vector<Text>{PL("Ogólny"), "203.0.113.5:26001"}));
         }},
        {"a rule of when, if and do, every condition of the if table",
         R"([[rule]]
name = "late-night-map"
when = "players_above"
count = 10
if = { map = "sandstorm*", between = ["22:00", "06:00"], players_at_most = 30, time_left_below = "5m" }
do = [ { announce = "Noc: {players} graczy na {map}" }, { map_command = "sv gotonext" } ]

[[rule]]
name = "lagger"
when = "poll"
if = { ping_above = 300, ping_rising = 80, over = "2m", nick = "[PL]*", players_at_least = 4 }
do = [ { warn_and_kick = "{nick}: ping {ping}", grace = "90s" } ]

[[rule]]
name = "banned-back"
when = "joins"
if = { address_banned = true, alias_of_banned = true }
do = [ { tell = "{nick} wrócił" }, "kick", { ban = "7d" } ]
)",
         [](const RuleSet& set) {
             ASSERT_EQ(set.rules.size(), 3u);
             using K = Condition::Kind;
             const Rule& night = set.rules[0];
             EXPECT_EQ(night.preset, Rule::Preset::None);
             EXPECT_EQ(night.when.trigger, Trigger::PlayersAbove);
             EXPECT_EQ(night.when.count, 10);
             ASSERT_EQ(night.conditions.size(), 4u);
             // The conditions are recognised by kind and not by position, because the reader may
             // take the keys of the if table in another order than the file gives them. The last
             // branch pins the one kind left over, so an unexpected kind fails there.
             for (const Condition& c : night.conditions) {
                 if (c.kind == K::MapIs) {
                     EXPECT_EQ(c.pattern, "sandstorm*");
                 } else if (c.kind == K::TimeBetween) {
                     // The span runs over midnight: from is 22 × 60 = 1320 and until is 6 × 60 =
                     // 360. Both ends are kept as written, so code that uses them has to expect
                     // from to be greater than until.
                     EXPECT_EQ(c.from, TimeOfDay{22 * 60});
                     EXPECT_EQ(c.until, TimeOfDay{6 * 60});
                 } else if (c.kind == K::PlayersAtMost) {
                     EXPECT_EQ(c.value, 30);
                 } else {
                     EXPECT_EQ(c.kind, K::TimeLeftBelow);
                     EXPECT_EQ(c.span, 5min);
                 }
             }
             ASSERT_EQ(night.steps.size(), 2u);
             EXPECT_EQ(night.steps[0].kind, Step::Kind::Announce);
             EXPECT_EQ(night.steps[0].text, "Noc: {players} graczy na {map}");
             EXPECT_EQ(night.steps[1].kind, Step::Kind::MapCommand);
             EXPECT_EQ(night.steps[1].text, "sv gotonext");
             // Announcing and changing the map touch no single player, so this rule does not count
             // as punishing. The lagger rule below does, through its warn_and_kick step.
             EXPECT_FALSE(night.punishes());

             const Rule& lagger = set.rules[1];
             ASSERT_EQ(lagger.conditions.size(), 4u);
             for (const Condition& c : lagger.conditions) {
                 // The single over key of the if table becomes the span of both ping conditions,
                 // which is why 2min is expected in each, while the values 300 and 80 stay apart.
                 if (c.kind == K::PingAverageAbove || c.kind == K::PingRisingBy) {
                     EXPECT_EQ(c.value, c.kind == K::PingAverageAbove ? 300 : 80);
                     EXPECT_EQ(c.span, 2min);
                 } else if (c.kind == K::NickMatches) {
                     // The pattern is stored as it stands in the file, square brackets included;
                     // this check says nothing of how it is matched.
                     EXPECT_EQ(c.pattern, "[PL]*");
                 } else {
                     EXPECT_EQ(c.kind, K::PlayersAtLeast);
                     EXPECT_EQ(c.value, 4);
                 }
             }
             ASSERT_EQ(lagger.steps.size(), 1u);
             EXPECT_EQ(lagger.steps[0].kind, Step::Kind::WarnAndKick);
             EXPECT_EQ(lagger.steps[0].grace, 90s);
             EXPECT_TRUE(lagger.punishes());

             const Rule& back = set.rules[2];
             EXPECT_EQ(back.when.trigger, Trigger::PlayerJoins);
             ASSERT_EQ(back.conditions.size(), 2u);
             ASSERT_EQ(back.steps.size(), 3u);
             EXPECT_EQ(back.steps[0].text, PL("{nick} wrócił"));
             // A step may be a bare string or a table, and one do list may mix them. "kick" is
             // written bare here, between two tables, and the order of the steps is kept.
             EXPECT_EQ(back.steps[1].kind, Step::Kind::Kick);
             EXPECT_EQ(back.steps[2].kind, Step::Kind::Ban);
             EXPECT_EQ(back.steps[2].banFor, 7 * 24h);
         }},
        {"every trigger, the server's steps, a hook with its time limit, durations combined",
         R"([[rule]]
name = "nightly"
when = "time"
at = "03:30"
do = [ { command = "sv restartmap" }, { hook = ["/opt/x", "{host}"], time_limit = "1m30s" } ]

[[rule]]
name = "gone"
when = "down"
if = { between = ["08:00", "20:00"] }
do = [ { tell = "down" }, { hook = ["/opt/page"] } ]

[[rule]]
name = "t1"
when = "players_below"
count = 0
do = [ { map_command = "lo activatemap mp_sandstorm" } ]

[[rule]]
name = "t2"
when = "map_change"
do = [ { map_command = "sv gotomap timberland" } ]

[[rule]]
name = "t3"
when = "round_end"
do = [ { announce = "GG" } ]

[[rule]]
name = "t4"
when = "back"
do = [ { announce = "Wracamy" } ]
)",
         [](const RuleSet& set) {
             ASSERT_EQ(set.rules.size(), 6u);
             EXPECT_EQ(set.rules[0].when.trigger, Trigger::TimeOfDay);
             // "03:30" is 3 × 60 + 30 = 210 minutes since midnight.
             EXPECT_EQ(set.rules[0].when.at, TimeOfDay{210});
             EXPECT_EQ(set.rules[0].steps[1].argv, (std::vector<Text>{"/opt/x", "{host}"}));
             // Units add up when they run from larger to smaller: "1m30s" is 60 + 30 = 90 seconds.
             // The refused texts below hold the opposite order, "1m1h".
             EXPECT_EQ(set.rules[0].steps[1].hookTimeLimit, 90s);
             EXPECT_EQ(set.rules[1].when.trigger, Trigger::ServerDown);
             // This hook gives no time_limit, so it must have the value of a default-built step.
             // The 90s of the first rule must not carry over.
             EXPECT_EQ(set.rules[1].steps[1].hookTimeLimit, Step{}.hookTimeLimit);
             EXPECT_EQ(set.rules[2].when.trigger, Trigger::PlayersBelow);
             EXPECT_EQ(set.rules[3].when.trigger, Trigger::MapChanges);
             EXPECT_EQ(set.rules[3].steps[0].text, "sv gotomap timberland");
             EXPECT_EQ(set.rules[4].when.trigger, Trigger::RoundEnds);
             EXPECT_EQ(set.rules[5].when.trigger, Trigger::ServerBack);
         }},
        {"letters beyond ASCII in every kind of string: literal, multi-line, after a "
         "line-ending backslash",
         "[[rule]]\nname = \"g\"\nwhen = \"poll\"\nif = { nick = 'Zły*' }\n"
         "do = [ { tell = \"\"\"Zły \\\n    ściema\"\"\" }, { announce = '''Noc ''na'' "
         "łące''' },\n"
         "  { hook = ['C:\\gry\\ściema.exe', 'a\"b', \"\\u017C\"] } ]\n",
         [](const RuleSet& set) {
             const Rule& rule = Only(set);
             ASSERT_EQ(rule.conditions.size(), 1u);
             // The pattern comes from a single-quoted TOML string, in which backslashes escape
             // nothing. Conversion to Windows-1250 has to happen for this form as well as for the
             // double-quoted one.
             EXPECT_EQ(rule.conditions[0].pattern, PL("Zły*"));
             ASSERT_EQ(rule.steps.size(), 3u);
             // In a multi-line basic string a backslash at the end of a line swallows the line end
             // and the blanks that open the next line. "Zły " followed by four blanks and "ściema"
             // therefore gives one blank between the words.
             EXPECT_EQ(rule.steps[0].text, PL("Zły ściema"));
             // Two single quotes inside a ''' string are text, since only three in a row close it.
             // A scan that stopped at the first pair would cut the announcement short.
             EXPECT_EQ(rule.steps[1].text, PL("Noc ''na'' łące"));
             EXPECT_EQ(rule.steps[2].argv,
                       (std::vector<Text>{PL("C:\\gry\\ściema.exe"), "a\"b", PL("ż")}));
         }},
        {"an empty file: no rules, which is fine", "",
         [](const RuleSet& set) { EXPECT_TRUE(set.rules.empty()); }},
        {"comments and blank lines only", "# nothing yet\n\n   \n# [[rule]]\n",
         [](const RuleSet& set) { EXPECT_TRUE(set.rules.empty()); }},
        {"a Windows editor's file: the UTF-8 mark and CR LF, lines counted alike",
         "\xEF\xBB\xBF# rules\r\n\r\n[[rule]]\r\nname = \"ping\"\r\npreset = \"ping\"\r\n"
         "max_ping = 250\r\n",
         [](const RuleSet& set) {
             EXPECT_EQ(Only(set).line, 3);
             EXPECT_EQ(Only(set).ping.maxPing, 250);
         }},
    };
    return cases;
}

TEST(RulesFile, ReadsWhatEachFileSays) {
    for (const GoodCase& c : GoodCases()) {
        const RulesOutcome outcome = ParseRules(c.file, "rules.toml");
        const auto* set = std::get_if<RuleSet>(&outcome);
        // Stops the whole test at the first file that is refused, since set would be null below.
        // The cases after it are then not run, so mend that one first.
        ASSERT_NE(set, nullptr) << c.why << ": " << Shown(outcome);
        // The checks do not know which case they belong to. This adds the case's description to
        // each failure reported until the end of the loop's round, including those inside the
        // lambda.
        SCOPED_TRACE(c.why);
        c.check(*set);
    }
}

// --- Files that are refused, with the line and a word of why.

struct BadCase {
    const char* why;
    std::string file;
    // The exact line the error must name, counted from 1 in the text of file. Adding or removing a
    // line in a sample means changing this as well.
    int line;
    // A piece of the message, compared with regard to case. It is usually the offending key or the
    // allowed range, so the rest of the wording can change freely.
    const char* word;  // in the message
};

// A ping rule with one line more: the added line is line 5.
std::string Ping(const std::string& extra) {
    // The four fixed lines make a rule that is accepted by itself, so a refusal has to come from
    // the extra line.
    return "[[rule]]\nname = \"ping\"\npreset = \"ping\"\nmax_ping = 250\n" + extra + "\n";
}

// A rule of when, if and do from line 1; `if` and `do` are lines 3 and 4.
std::string General(const std::string& when, const std::string& ifs, const std::string& steps) {
    return "[[rule]]\nname = \"g\"\n" + (ifs.empty() ? "# no if" : "if = " + ifs) +
           "\ndo = " + steps + "\nwhen = " + when + "\n";
}

std::string GeneralFine(const std::string& ifs, const std::string& steps) {
    return "[[rule]]\nname = \"g\"\nif = " + ifs + "\ndo = " + steps + "\nwhen = \"poll\"\n";
}

TEST(RulesFile, RefusesEachMistakeNamingItsLine) {
    const std::vector<BadCase> cases = {
        // The file's form.
        {"not TOML at all", "[[rule]]\nname = \"a\"\nthis is not toml\n", 3, "expected"},
        {"a key given twice (TOML's own rule)", Ping("max_ping = 300"), 5, "max_ping"},
        {"anything but [[rule]] at the top", "[rules]\nfile = 1\n", 1, "[[rule]]"},
        {"[rule] with one bracket", "[rule]\nname = \"a\"\n", 1, "two brackets"},
        {"a key of nothing", "x = 1\n[[rule]]\nname = \"a\"\npreset = \"evasion\"\n", 1, "unknown"},
        {"a bare key beyond ASCII, which TOML does not allow",
         "[[rule]]\nname = \"n\"\npreset = \"names\"\nsłowa = [\"x\"]\n", 4, "beyond ASCII"},
        {"bytes that are not UTF-8", "[[rule]]\nname = \"n\xFF\"\n", 2, "UTF-8"},
        {"an overlong UTF-8 sequence", "# \xC0\xAF\n", 1, "UTF-8"},
        {"a damaged byte-order mark, a character toml++ 3.3 would have taken for a blank "
         "with undefined behaviour",
         "\xEF\xB3\xBF# rules\r\n[[rule]]\r\n", 1, "U+FCFF"},
        {"a backslash before a letter beyond ASCII",
         GeneralFine("{ nick = \"a\" }", "[ { tell = \"a\\ś\" } ]"), 4, "backslash"},
        // The keys every rule has.
        {"an unknown key", Ping("max_pong = 250"), 5, "max_pong"},
        {"a key of another preset", Ping("words = [\"x\"]"), 5, "names preset"},
        {"a general rule's key in a preset", Ping("when = \"poll\""), 5, "when"},
        {"no name", "[[rule]]\npreset = \"evasion\"\n", 1, "name"},
        {"a name with a blank, which would break the decision lines",
         "[[rule]]\nname = \"my ping\"\npreset = \"evasion\"\n", 2, "one word"},
        {"two rules of one name, told at the second",
         "[[rule]]\nname = \"a\"\npreset = \"evasion\"\n\n[[rule]]\nname = \"a\"\n"
         "preset = \"evasion\"\n",
         5, "line 1"},
        {"an unknown preset", "[[rule]]\nname = \"a\"\npreset = \"pingg\"\n", 3, "pingg"},
        {"a mode that is neither", Ping("mode = \"on\""), 5, "dry-run"},
        {"servers as one bare name", Ping("servers = \"alpha\""), 5, "[\"alpha\"]"},
        {"servers naming one twice", Ping("servers = [\"a\", \"a\"]"), 5, "twice"},
        {"servers as an empty list", Ping("servers = []"), 5, "empty"},
        // Numbers and durations.
        {"max_ping as text", "[[rule]]\nname = \"p\"\npreset = \"ping\"\nmax_ping = \"250\"\n", 4,
         "whole number"},
        {"a ping no server has", "[[rule]]\nname = \"p\"\npreset = \"ping\"\nmax_ping = 5\n", 4,
         "50 .. 2000"},
        {"a fraction of a ping", "[[rule]]\nname = \"p\"\npreset = \"ping\"\nmax_ping = 250.5\n", 4,
         "whole number"},
        {"a grace of nothing", Ping("grace = \"0s\""), 5, "10s .. 1h"},
        {"a grace of a year", Ping("grace = \"365d\""), 5, "not within"},
        {"a duration as a bare number", Ping("grace = 60"), 5, "unit"},
        {"units out of order", Ping("over = \"1m1h\""), 5, "not a duration"},
        {"a unit twice", Ping("over = \"1m1m\""), 5, "not a duration"},
        {"a fraction of an hour", Ping("over = \"1.5h\""), 5, "not a duration"},
        {"a blank inside a duration", Ping("over = \"1h 30m\""), 5, "not a duration"},
        {"a number with no unit", Ping("over = \"90\""), 5, "not a duration"},
        {"an unknown unit", Ping("over = \"3w\""), 5, "not a duration"},
        {"digits that would overflow", Ping("over = \"99999999999999999999s\""), 5,
         "not a duration"},
        {"a ban of more than a month", GeneralFine("{ nick = \"x*\" }", "[ { ban = \"31d\" } ]"), 4,
         "30d"},
        {"a ban with no end", GeneralFine("{ nick = \"x*\" }", "[ { ban = true } ]"), 4, "string"},
        // Presets' needs and values.
        {"a ping rule without its limit", "[[rule]]\nname = \"p\"\npreset = \"ping\"\n", 1,
         "max_ping"},
        {"a names rule without words", "[[rule]]\nname = \"n\"\npreset = \"names\"\n", 1, "words"},
        {"a word with a blank inside",
         "[[rule]]\nname = \"n\"\npreset = \"names\"\nwords = [\"bad word\"]\n", 4, "blank"},
        {"an empty word", "[[rule]]\nname = \"n\"\npreset = \"names\"\nwords = [\"ok\", \"\"]\n", 4,
         "empty"},
        {"no words at all", "[[rule]]\nname = \"n\"\npreset = \"names\"\nwords = []\n", 4, "empty"},
        {"a word Windows-1250 cannot hold",
         "[[rule]]\nname = \"n\"\npreset = \"names\"\nwords = [\"ok\", \"чит\"]\n", 4, "U+0447"},
        {"an emoji in a word",
         "[[rule]]\nname = \"n\"\npreset = \"names\"\nwords = [\"\xF0\x9F\x98\x80\"]\n", 4,
         "U+1F600"},
        {"an evasion that is neither notify nor kick",
         "[[rule]]\nname = \"e\"\npreset = \"evasion\"\nthen = \"ban\"\n", 4, "notify"},
        {"a restart with no time",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nhook = [\"/x\"]\n", 1, "at"},
        {"a restart with no hook", "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"05:00\"\n",
         1, "hook"},
        {"a time of day past midnight",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"24:00\"\nhook = [\"/x\"]\n", 4,
         "HH:MM"},
        {"a time of day in one digit",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"5:00\"\nhook = [\"/x\"]\n", 4,
         "HH:MM"},
        {"a TOML time, not the string",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = 05:00:00\nhook = [\"/x\"]\n", 4,
         "\"05:00\""},
        {"a hook's program by a bare name, which no shell looks up",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"05:00\"\nhook = [\"restart.sh\"]\n",
         5, "whole path"},
        {"a hook as one command line",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\n"
         "at = \"05:00\"\nhook = \"/x --now\"\n",
         5, "list"},
        {"an empty hook",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"05:00\"\nhook = []\n", 5, "empty"},
        {"a warning offset twice",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"05:00\"\nhook = [\"/x\"]\n"
         "warn = [\"5m\", \"300s\"]\n",
         6, "twice"},
        {"players_at_most beyond a server's slots",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"05:00\"\nhook = [\"/x\"]\n"
         "players_at_most = 65\n",
         6, "0 .. 64"},
        {"a map of the rotation with a blank",
         "[[rule]]\nname = \"r\"\npreset = \"restart\"\nat = \"05:00\"\nhook = [\"/x\"]\n"
         "maps = [\"sand storm\"]\n",
         6, "blank"},
        // when, if, do.
        {"a rule of neither preset nor when", "[[rule]]\nname = \"g\"\ndo = [\"kick\"]\n", 1,
         "when"},
        {"a rule of when with nothing to do", "[[rule]]\nname = \"g\"\nwhen = \"poll\"\n", 1, "do"},
        {"an unknown trigger", General("\"join\"", "", "[ { tell = \"x\" } ]"), 5, "join"},
        {"players_above without its count",
         General("\"players_above\"", "", "[ { tell = \"x\" } ]"), 5, "count"},
        {"a count for a trigger that counts nothing",
         "[[rule]]\nname = \"g\"\nwhen = \"poll\"\ncount = 3\ndo = [ { tell = \"x\" } ]\n", 4,
         "only for"},
        {"when = time without at", General("\"time\"", "", "[ { tell = \"x\" } ]"), 5, "at"},
        {"an unknown condition", GeneralFine("{ pong = 3 }", "[ { tell = \"x\" } ]"), 3, "pong"},
        {"a ping average without its span",
         GeneralFine("{ ping_above = 300 }", "[ { tell = \"x\" } ]"), 3, "over"},
        {"a span with no ping to average",
         GeneralFine("{ over = \"2m\", nick = \"a\" }", "[ { tell = \"x\" } ]"), 3, "neither"},
        {"address_banned = false, which means nothing here",
         GeneralFine("{ address_banned = false }", "[ \"kick\" ]"), 3, "only be true"},
        {"between with one end", GeneralFine("{ between = [\"22:00\"] }", "[ { tell = \"x\" } ]"),
         3, "two times"},
        {"between from a time to itself",
         GeneralFine("{ between = [\"22:00\", \"22:00\"] }", "[ { tell = \"x\" } ]"), 3,
         "one time"},
        {"an empty if", GeneralFine("{ }", "[ { tell = \"x\" } ]"), 3, "no condition"},
        {"an empty nick pattern", GeneralFine("{ nick = \"\" }", "[ { tell = \"x\" } ]"), 3,
         "empty"},
        {"no steps", GeneralFine("{ nick = \"a\" }", "[]"), 4, "empty"},
        {"a step of no action", GeneralFine("{ nick = \"a\" }", "[ { grace = \"1m\" } ]"), 4,
         "no action"},
        {"two actions in one step",
         GeneralFine("{ nick = \"a\" }", "[ { announce = \"a\", tell = \"b\" } ]"), 4, "two steps"},
        {"an option of another step",
         GeneralFine("{ nick = \"a\" }", "[ { announce = \"a\", grace = \"1m\" } ]"), 4, "grace"},
        {"a bare step other than kick", GeneralFine("{ nick = \"a\" }", "[ \"ban\" ]"), 4, "kick"},
        {"a kick about no player", General("\"map_change\"", "", "[ \"kick\" ]"), 4,
         "needs a player"},
        {"a ban about no player",
         General("\"round_end\"", "{ players_at_least = 3 }", "[ { ban = \"1d\" } ]"), 4,
         "needs a player"},
        {"{nick} in a rule about no player",
         General("\"map_change\"", "", "[ { announce = \"Hej {nick}\" } ]"), 4, "{nick}"},
        {"an announcement to a server that is down",
         General("\"down\"", "", "[ { announce = \"x\" } ]"), 4, "only tell"},
        {"a count asked of a server that is down",
         General("\"down\"", "{ players_at_least = 1 }", "[ { tell = \"x\" } ]"), 3, "between"},
        {"a map command of no known form",
         GeneralFine("{ nick = \"a\" }", "[ { map_command = \"sv gotomap\" } ]"), 4, "gotonext"},
        {"a map command with two maps",
         GeneralFine("{ nick = \"a\" }", "[ { map_command = \"sv gotomap a b\" } ]"), 4, "none of"},
        {"a command with its slash", GeneralFine("{ nick = \"a\" }", "[ { command = \"/sv x\" } ]"),
         4, "leading /"},
        // Texts sent to the players.
        {"a double quote, which would end the announcement",
         GeneralFine("{ nick = \"a\" }", "[ { announce = 'say \"hi\"' } ]"), 4, "double quote"},
        {"a line end inside an announcement",
         GeneralFine("{ nick = \"a\" }", "[ { announce = \"a\\nb\" } ]"), 4, "control"},
        {"a tab in a warning", GeneralFine("{ nick = \"a\" }", "[ { warn_and_kick = \"a\\tb\" } ]"),
         4, "control"},
        {"an announcement of blanks", GeneralFine("{ nick = \"a\" }", "[ { announce = \"  \" } ]"),
         4, "empty"},
        {"an announcement longer than the bound",
         GeneralFine("{ nick = \"a\" }",
                     "[ { announce = \"" + std::string(kMostAnnouncementBytes + 1, 'x') + "\" } ]"),
         4, "120 bytes"},
        {"an unknown placeholder", GeneralFine("{ nick = \"a\" }", "[ { announce = \"{nik}\" } ]"),
         4, "{nik}"},
        {"a brace left open", GeneralFine("{ nick = \"a\" }", "[ { tell = \"{nick\" } ]"), 4,
         "brace"},
        {"a hook's placeholder in an announcement",
         GeneralFine("{ nick = \"a\" }", "[ { announce = \"{host}\" } ]"), 4, "{host}"},
        {"a player's placeholder in a hook",
         GeneralFine("{ nick = \"a\" }", "[ { hook = [\"/x\", \"{nick}\"] } ]"), 4, "{nick}"},
        {"a warning's grace of nothing",
         GeneralFine("{ nick = \"a\" }", "[ { warn_and_kick = \"x\", grace = \"0s\" } ]"), 4,
         "10s"},
    };
    for (const BadCase& c : cases) {
        const RulesOutcome outcome = ParseRules(c.file, "rules.toml");
        const auto* error = std::get_if<RulesError>(&outcome);
        // Fatal because the next checks read through the pointer. A text wrongly accepted
        // therefore ends the test, and the cases after it are not tried.
        ASSERT_NE(error, nullptr) << c.why << ": read although it should not be";
        // Line and wording are separate, non-fatal checks, so one run shows both kinds of mismatch
        // for a case and goes on to the others. The message is printed because a wrong line often
        // means that another mistake was found first.
        EXPECT_EQ(error->line, c.line) << c.why << ": " << error->message;
        EXPECT_NE(error->message.find(c.word), std::string::npos)
            << c.why << ": " << error->message;
    }
}

TEST(RulesFile, TellsTheEarliestMistakeOfSeveral) {
    // toml++ keeps a table's keys sorted; the mistake told is still the one
    // met first in the file.
    const RulesOutcome outcome = ParseRules(
        "[[rule]]\nname = \"p\"\npreset = \"ping\"\nmax_ping = 250\nzzz = 1\naaa = 2\n", "r");
    // Comes before std::get, which would throw on the other alternative and hide what the reader
    // really gave.
    ASSERT_TRUE(std::holds_alternative<RulesError>(outcome));
    EXPECT_EQ(std::get<RulesError>(outcome).line, 5) << Shown(outcome);
}

TEST(RulesFile, ReadsAFileAndTellsWhereItFailed) {
    // Declared before the first write and kept to the end of the test, as the files below are
    // written and read by bare relative names.
    WorkingFolder folder;
    WorkingFolder::write("rules.toml", "[[rule]]\nname = \"p\"\npreset = \"pong\"\n");
    const RulesOutcome bad = ReadRulesFile("rules.toml");
    ASSERT_TRUE(std::holds_alternative<RulesError>(bad));
    // rfind with a start of 0 can match only at the very beginning, so a result of 0 means the
    // text starts with this prefix. The 3 is the line of the unknown preset "pong".
    EXPECT_EQ(Describe(std::get<RulesError>(bad), "rules.toml").rfind("rules.toml:3: ", 0), 0u)
        << Shown(bad);

    // The smallest rule accepted: evasion needs no key beyond name and preset, whereas ping needs
    // max_ping and names needs words.
    WorkingFolder::write("good.toml", "[[rule]]\nname = \"e\"\npreset = \"evasion\"\n");
    const RulesOutcome good = ReadRulesFile("good.toml");
    ASSERT_TRUE(std::holds_alternative<RuleSet>(good)) << Shown(good);
    EXPECT_EQ(std::get<RuleSet>(good).rules.size(), 1u);

    // A file that is not there, or too long to be rules, is a problem of
    // the file as a whole: no line.
    const RulesOutcome missing = ReadRulesFile("missing.toml");
    ASSERT_TRUE(std::holds_alternative<RulesError>(missing));
    // Real lines start at 1, so 0 is free to mean that no line is to blame.
    EXPECT_EQ(std::get<RulesError>(missing).line, 0);
    EXPECT_EQ(Describe(std::get<RulesError>(missing), "missing.toml").rfind("missing.toml: ", 0),
              0u);

    // One byte over the limit, and all of it '#', which as TOML is a single valid comment. Nothing
    // but the length can cause the refusal.
    WorkingFolder::write("long.toml", std::string(kLongestRulesFile + 1, '#'));
    const RulesOutcome longFile = ReadRulesFile("long.toml");
    ASSERT_TRUE(std::holds_alternative<RulesError>(longFile));
    EXPECT_EQ(std::get<RulesError>(longFile).line, 0);
}

}  // namespace
}  // namespace rules
