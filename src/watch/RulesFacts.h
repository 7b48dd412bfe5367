#pragma once

#include <optional>
#include <vector>

#include "register/PlayerRegister.h"
#include "rules/RuleEngine.h"

// What the rules ask of the register (rules::RegisterFacts), read from the
// player register the service keeps: the live service asks it with the
// register of the worker running the server's turn, the back-test with its
// own, and both get the same answers for the same file.
//
// The Active bans of the listed servers are read once and kept until
// refresh(): the rules ask about every player of a poll, and the live
// service refreshes them once a turn, the back-test once.
class RegisterFacts : public rules::RegisterFacts {
public:
    // `server` is the one the rules run for; `listed` every listed server
    // (whose bans count).
    RegisterFacts(reg::PlayerRegister& playerRegister, reg::RegisterServer server,
                  std::vector<reg::RegisterServer> listed);
    // With no register yet: use() gives it before the first question.
    RegisterFacts(reg::RegisterServer server, std::vector<reg::RegisterServer> listed);

    // The register the answers come from from now on (a worker's).
    void use(reg::PlayerRegister& playerRegister);
    // The bans are read again at the next question.
    void refresh();

    // A register that cannot be read counts everyone exempt: a rule must
    // not act on a player the administrator may have marked.
    bool exempt(const Text& nick, const std::optional<Text>& address) const override;
    std::optional<Text> addressOf(const Text& nick, rules::WallTime at) const override;
    std::optional<BanMatch> banOfAddress(const Text& address) const override;
    std::optional<BanMatch> banOfAlias(const Text& nick,
                                       const std::optional<Text>& address) const override;
    int nicksOfAddress(const Text& address) const override;

private:
    const std::vector<reg::BanRecord>& activeBans() const;

    reg::PlayerRegister* m_register = nullptr;
    reg::RegisterServer m_server;
    std::vector<reg::RegisterServer> m_listed;
    mutable std::optional<std::vector<reg::BanRecord>> m_bans;
};
