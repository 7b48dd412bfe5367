/*
 * Runs the rules for one server over its polls. queue() stores each poll as it comes in, and
 * decide() later takes all that wait, points the facts at the caller's register and feeds the
 * polls to the engine in order. The free functions convert between poll results, journal records,
 * map listings and printable lines.
 */
#include "watch/ServerRules.h"

#include "base/Strings.h"
#include "files/Lines.h"
#include "watch/ServiceRegister.h"

namespace {

// The first character that is no digit must be the first space: "12 maps" is a count, while "12a
// maps" and "maps" are not.
bool IsMapCount(const std::string& line) {
    const std::size_t space = line.find(' ');
    return space != std::string::npos && space > 0 && line.substr(space) == " maps" &&
           line.find_first_not_of("0123456789") == space;
}

}  // namespace

std::vector<std::string> HookArguments(const std::vector<Text>& argv) {
    std::vector<std::string> arguments;
    for (const Text& argument : argv) {
        arguments.push_back(cp1250::ToUtf8(argument));
    }
    return arguments;
}

// Takes the names out of the listing: "* Forest" gives "Forest", while blank lines, headings
// ending in a colon and the count line are left out.
std::vector<Text> MapsOfListing(const std::vector<Text>& replies) {
    std::vector<Text> maps;
    for (const Text& reply : replies) {
        for (const Text& line : files::SplitLines(reply.bytes())) {
            std::string text = line.bytes();
            if (text.starts_with("* ")) {
                text = text.substr(2);
            }
            text = Trimmed(text);
            if (text.empty() || text.ends_with(':') || IsMapCount(text)) {
                continue;
            }
            maps.emplace_back(text.data(), text.size());
        }
    }
    return maps;
}

// The facts start without a register; decide() gives them one before the engine sees a poll.
ServerRules::ServerRules(const Setup& setup)
    : m_facts(RegisterServerOf(setup.server), setup.listed),
      m_engine(std::make_unique<rules::RuleEngine>(rules::RuleEngine::Setup{
          .rules = setup.rules,
          .serverName = setup.server.name,
          .hostPort = Describe(setup.server),
          .facts = m_facts,
          .local = setup.local,
      })) {}

ServerRules::~ServerRules() = default;

bool ServerRules::empty() const {
    return m_engine->empty();
}

journal::Record RecordOfPoll(reg::WallTime at, const QueryResult& result) {
    return {.at = journal::RecordedTime(at),
            .reply = result.outcome.answered() ? result.reply : Text()};
}

rules::Poll PollOfRecord(const journal::Record& record) {
    return record.answered() ? rules::PollFromReply(record.at, record.reply)
                             : rules::Unanswered(record.at);
}

void ServerRules::queue(reg::WallTime at, const QueryResult& result) {
    // The result goes through a journal record and back, so that the engine gets a live poll in
    // the same form as one rebuilt from a record, with the recorded time and an empty reply for no
    // answer.
    rules::Poll poll = PollOfRecord(RecordOfPoll(at, result));
    const std::lock_guard lock(m_mutex);
    // When the queue is full the oldest poll gives way, so memory stays bounded and the newest
    // polls are kept.
    if (m_waiting.size() >= kMostWaiting) {
        m_waiting.pop_front();
    }
    m_waiting.push_back(std::move(poll));
}

// The lock covers just the swap, so queue() need not wait while the rules run. The facts and the
// engine are used outside it, so two calls for one server must not overlap. The bans are refreshed
// once for the whole batch.
std::vector<rules::Decision> ServerRules::decide(reg::PlayerRegister& playerRegister) {
    std::deque<rules::Poll> polls;
    {
        const std::lock_guard lock(m_mutex);
        polls.swap(m_waiting);
    }
    m_facts.use(playerRegister);
    m_facts.refresh();
    std::vector<rules::Decision> decisions;
    for (const rules::Poll& poll : polls) {
        for (rules::Decision& decision : m_engine->poll(poll)) {
            decisions.push_back(std::move(decision));
        }
    }
    return decisions;
}

// A server without a name is shown by its description instead.
std::string DecisionLineOf(const rules::Decision& decision, const ServerAddress& server) {
    return rules::DecisionLine(
        decision, cp1250::ToUtf8(server.name.empty() ? Describe(server) : server.name));
}
