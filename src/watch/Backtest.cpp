/*
 * Replays recorded polls through the rules and reports what they decide. RunBacktest drives it:
 * for each chosen server it builds a rule engine, Replay feeds that engine the journal's records,
 * and each decision is counted and printed as it is made. One BacktestTally serves the whole run,
 * so the closing summary adds the servers together, while the engine and the read counts belong to
 * one server. RegisterSnapshot stands apart from that loop and keeps a temporary copy of the
 * register for as long as the object lives.
 */
#include "watch/Backtest.h"

#include <algorithm>
#include <random>
#include <system_error>

#include "base/Strings.h"
#include "register/RegisterCopy.h"
#include "watch/ServerRules.h"

journal::Server JournalServerOf(const ServerAddress& server) {
    return {.host = server.host, .port = static_cast<std::uint16_t>(server.port)};
}

// Returns indexes into `servers`, not copies, so they hold only while that list keeps its order. A
// server with an empty name can be chosen only by its HOST:PORT; without the check, an empty
// `name` would match every unnamed server.
std::vector<std::size_t> BacktestServers(const std::vector<ServerAddress>& servers,
                                         const std::optional<Text>& name) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (!name ||
            (!servers[i].name.empty() && EqualsIgnoringAsciiCase(servers[i].name, *name)) ||
            EqualsIgnoringAsciiCase(Describe(servers[i]), *name)) {
            chosen.push_back(i);
        }
    }
    return chosen;
}

ReplayCount Replay(const journal::JournalReader& journal, rules::WallTime from,
                   rules::WallTime until, rules::RuleEngine& engine,
                   const std::function<void(const rules::Decision&)>& decided) {
    ReplayCount count;
    // The lambda runs inside forEach, so `decided` is called while the journal is still being
    // read. The damage is known only once the reading has ended.
    count.damage = journal.forEach(from, until, [&](const journal::Record& record) {
        ++(record.answered() ? count.answered : count.unanswered);
        for (const rules::Decision& decision : engine.poll(PollOfRecord(record))) {
            decided(decision);
        }
    });
    return count;
}

std::string KindWord(rules::DecisionKind kind) {
    switch (kind) {
        case rules::DecisionKind::Announce:
            return "announce";
        case rules::DecisionKind::Warn:
            return "warn";
        case rules::DecisionKind::Kick:
            return "kick";
        case rules::DecisionKind::Ban:
            return "ban";
        case rules::DecisionKind::Command:
            return "command";
        case rules::DecisionKind::Tell:
            return "tell";
        case rules::DecisionKind::Hook:
            return "hook";
        case rules::DecisionKind::PutBack:
            return "put back";
        case rules::DecisionKind::Paused:
            return "pause";
        case rules::DecisionKind::Resumed:
            return "resume";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return "?";
}

BacktestTally::BacktestTally(const rules::RuleSet& rules) {
    for (const rules::Rule& rule : rules.rules) {
        m_order.push_back(rule.name);
        // Makes an empty count, so that a rule which never decides still gets its line in the
        // summary.
        m_rules[rule.name];
    }
}

void BacktestTally::add(const rules::Decision& decision) {
    // This has to be asked before the lookup below, which inserts the name. m_order and m_rules
    // gain each name together, and lines() relies on that when it uses at().
    if (!m_rules.contains(decision.rule)) {
        // The guards' own decisions (a pause) name no rule of the file.
        m_order.push_back(decision.rule);
    }
    RuleCount& count = m_rules[decision.rule];
    ++count.decisions;
    ++count.kinds[{decision.dryRun, decision.kind}];
    // A decision about no player still counts as a decision. Players are told apart by nick alone,
    // so one nick met on two servers counts once.
    if (decision.player) {
        count.players.insert(decision.player->nick);
    }
}

std::vector<std::string> BacktestTally::lines() const {
    std::vector<std::string> lines;
    for (const Text& rule : m_order) {
        const RuleCount& count = m_rules.at(rule);
        // The guards' own decisions (a pause) may name no rule.
        std::string line = (rule.empty() ? std::string("guards") : cp1250::ToUtf8(rule)) + ": ";
        if (count.decisions == 0) {
            lines.push_back(line + "no decision");
            continue;
        }
        line += std::to_string(count.decisions) +
                (count.decisions == 1 ? " decision (" : " decisions (");
        bool first = true;
        // The map's key puts false before true, so real decisions come before a dry run's. One
        // kick and two dry-run warnings of two players read "3 decisions (1 kick, 2 would warn), 2
        // players".
        for (const auto& [kind, number] : count.kinds) {
            line += (first ? "" : ", ") + std::to_string(number) + (kind.first ? " would " : " ") +
                    KindWord(kind.second);
            first = false;
        }
        line += "), " + std::to_string(count.players.size()) +
                (count.players.size() == 1 ? " player" : " players");
        lines.push_back(line);
    }
    return lines;
}

std::vector<BacktestedServer> RunBacktest(const BacktestSetup& setup,
                                          const std::function<void(const std::string&)>& print) {
    BacktestTally tally(setup.rules);
    std::vector<BacktestedServer> done;
    for (const std::size_t index : setup.chosen) {
        const ServerAddress& server = setup.servers[index];
        // A new engine for each server, so that nothing it remembers of one server's polls reaches
        // the decisions on the next.
        rules::RuleEngine engine({
            .rules = setup.rules,
            .serverName = server.name,
            .hostPort = Describe(server),
            .facts = setup.facts(index),
            .local = setup.local,
        });
        BacktestedServer result;
        result.server = index;
        result.ruled = !engine.empty();
        // A server with no rule for it still gets an entry, with its counts at zero, so the result
        // has one entry per chosen server in the same order.
        if (result.ruled) {
            const journal::JournalReader journal(setup.journalFolder, JournalServerOf(server));
            result.count = Replay(journal, setup.from, setup.until, engine,
                                  [&](const rules::Decision& decision) {
                                      ++result.decisions;
                                      tally.add(decision);
                                      print(DecisionLineOf(decision, server));
                                  });
        }
        done.push_back(result);
    }
    print("summary:");
    for (const std::string& line : tally.lines()) {
        print("  " + line);
    }
    return done;
}

RegisterSnapshot::RegisterSnapshot(const std::filesystem::path& registerFile) {
    namespace fs = std::filesystem;
    // One error code runs through all the steps: if the temporary folder cannot be found, the loop
    // below never starts and the message further down gives the reason.
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A name no one made before: a folder found there may be another's.
    for (int attempt = 0; !error && m_folder.empty() && attempt < 100; ++attempt) {
        const fs::path folder = temporary / ("zorbalin-backtest-" + std::to_string(random()));
        // For a folder that already exists this returns false without an error, and the loop tries
        // another number. A real error ends the loop, since another name would hardly help.
        if (fs::create_directory(folder, error)) {
            m_folder = folder;
        }
    }
    if (m_folder.empty()) {
        // The reason is missing when all 100 names were taken, as no call reported an error then.
        m_problem = "no folder for the register's copy in the temporary folder" +
                    (error ? ": " + error.message() : std::string());
    } else {
        // It holds the players' addresses.
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace, error);
        const fs::path copy = m_folder / "register.sqlite";
        // If the permissions could not be set, the copy is not even tried, so the players'
        // addresses never land in a folder others might open.
        m_problem =
            error ? std::optional(error.message()) : reg::CopyRegisterFile(registerFile, copy);
        // After a problem the register opens under another name, so that whatever a failed copy
        // left behind is not read as the register.
        m_register =
            std::make_unique<reg::PlayerRegister>(m_problem ? m_folder / "empty.sqlite" : copy);
    }
    // Null only when no folder was made. playerRegister() dereferences the pointer unchecked, so a
    // disabled register takes its place.
    if (!m_register) {
        m_register = std::make_unique<reg::PlayerRegister>(fs::path(),
                                                           reg::RegisterSettings{.enabled = false});
    }
}

RegisterSnapshot::~RegisterSnapshot() {
    // The register goes before its folder: Windows refuses to delete a file that is still open. A
    // failed removal is ignored, as a destructor has no one to tell.
    m_register.reset();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}
