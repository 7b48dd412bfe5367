#include "watch/ServerRules.h"

#include "base/Strings.h"
#include "files/Lines.h"
#include "journal/JournalFormat.h"
#include "watch/Backtest.h"
#include "watch/ServiceRegister.h"

namespace {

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

void ServerRules::queue(reg::WallTime at, const QueryResult& result) {
    // Exactly the record the journal keeps of it, through the back-test's
    // reader: a replay decides as this did.
    const journal::Record record{
        .at = journal::RecordedTime(at),
        .reply = result.outcome.answered() ? result.reply : Text(),
    };
    rules::Poll poll = PollOfRecord(record);
    const std::lock_guard lock(m_mutex);
    if (m_waiting.size() >= kMostWaiting) {
        m_waiting.pop_front();
    }
    m_waiting.push_back(std::move(poll));
}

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

std::string DecisionLineOf(const rules::Decision& decision, const ServerAddress& server) {
    return rules::DecisionLine(decision, DecisionServerName(server));
}
