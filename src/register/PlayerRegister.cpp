#include "register/PlayerRegister.h"

// A placeholder that keeps nothing, until the SQLite register lands.

namespace reg {

class PlayerRegister::Impl {
public:
    std::filesystem::path file;
    RegisterSettings settings;
};

PlayerRegister::PlayerRegister(std::filesystem::path file, RegisterSettings settings)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->file = std::move(file);
    m_impl->settings = settings;
}

PlayerRegister::~PlayerRegister() = default;

const std::filesystem::path& PlayerRegister::file() const {
    return m_impl->file;
}
void PlayerRegister::setSettings(const RegisterSettings& settings) {
    m_impl->settings = settings;
}
const RegisterSettings& PlayerRegister::settings() const {
    return m_impl->settings;
}
void PlayerRegister::answeredPoll(const RegisterServer&, WallTime, const std::vector<PlayerSlot>&) {
}
void PlayerRegister::unansweredPoll(const RegisterServer&, WallTime, int) {}
void PlayerRegister::endSessions(WallTime) {}
void PlayerRegister::addressesSeen(const RegisterServer&, WallTime,
                                   const std::vector<std::pair<Text, Text>>&) {}
void PlayerRegister::recordAction(const RegisterServer&, const Action&) {}
std::int64_t PlayerRegister::addBan(const RegisterServer&, const NewBan&) {
    return 0;
}
void PlayerRegister::setBanState(std::int64_t, BanState, WallTime, const Text&) {}
std::vector<BanRecord> PlayerRegister::bansDue(const RegisterServer&, WallTime) {
    return {};
}
std::vector<BanRecord> PlayerRegister::bans(const RegisterServer&) {
    return {};
}
Text PlayerRegister::note(const Text&) {
    return {};
}
void PlayerRegister::setNote(const Text&, const Text&, WallTime) {}
void PlayerRegister::forgetPlayer(const Text&) {}
std::vector<PlayerSummary> PlayerRegister::findPlayers(const Text&, int) {
    return {};
}
std::vector<Alias> PlayerRegister::aliases(const Text&) {
    return {};
}
std::vector<SessionRecord> PlayerRegister::sessions(const Text&, int) {
    return {};
}
std::vector<CountSample> PlayerRegister::counts(const RegisterServer&, WallTime, WallTime) {
    return {};
}
std::vector<std::vector<double>> PlayerRegister::busiestHours(const RegisterServer&) {
    return {};
}
std::vector<ActionRecord> PlayerRegister::actions(const Text&, const Text&, int) {
    return {};
}
std::vector<RegisterServer> PlayerRegister::servers() {
    return {};
}
void PlayerRegister::applyRetention(WallTime) {}
std::optional<Text> PlayerRegister::takeNotice() {
    return std::nullopt;
}
bool PlayerRegister::available() const {
    return false;
}

std::filesystem::path DefaultRegisterFile() {
    return "register.sqlite";
}

}  // namespace reg
