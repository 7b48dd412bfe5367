#include "admin/ServerDuties.h"

#include <algorithm>
#include <string>

#include "admin/AddressLookup.h"
#include "admin/BanListing.h"
#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Translation.h"

// The console as the core uses it, noting each command that goes out, so
// that a step knows whether a kick or ban was sent even when the server
// never answered it.
class ServerDuties::TappedConsole : public AdminConsole {
public:
    explicit TappedConsole(AdminConsole& console) : m_console(console) {}

    bool loggedIn() const override { return m_console.loggedIn(); }
    std::optional<Text> aimForUser() override { return m_console.aimForUser(); }
    void aim() override { m_console.aim(); }
    void command(const Text& text, const std::function<void(const Text& content)>& reply) override {
        sent.push_back(text);
        m_console.command(text, reply);
    }
    void drain() override { m_console.drain(); }
    Text status() override { return m_console.status(); }

    // Whether a command starting with `verb` went out since `sent` was
    // cleared.
    bool went(const char* verb) const {
        const Text start = Text(verb) + " ";
        return std::any_of(sent.begin(), sent.end(),
                           [&](const Text& text) { return text.starts_with(start); });
    }

    std::vector<Text> sent;

private:
    AdminConsole& m_console;
};

// The server's log as the core uses it: a ban made while one is carried
// gets its link and end, a second try of a ban keeps the record of the
// first, and every change of a ban's state is noted for the step's reports.
class ServerDuties::TappedLog : public ModerationLog {
public:
    struct Change {
        std::int64_t id;
        reg::BanState state;
        Text how;
        bool duringLift;         // made while a ban was being lifted
        bool unbanSent = false;  // and "sv unban" went out in that lift
    };

    explicit TappedLog(ModerationLog& log) : m_log(log) {}

    void recordAction(const reg::Action& action) override {
        if (!author) {
            m_log.recordAction(action);
            return;
        }
        reg::Action authored = action;
        authored.who = author->who;
        authored.facts = author->facts;
        m_log.recordAction(authored);
    }
    std::int64_t addBan(const reg::NewBan& ban) override {
        if (again) {
            setBanState(*again, reg::BanState::Active, ban.at, Text());
            return *again;
        }
        reg::NewBan made = ban;
        if (author) {
            made.who = author->who;
        }
        if (lasts) {
            made.until = ban.at + *lasts;
        }
        if (carried) {
            made.carriesBan = carried->id;
            made.until = carried->until;
            if (!carried->until) {
                made.limit = reg::BanLimit::Permanent;
            }
        }
        const std::int64_t id = m_log.addBan(made);
        added.push_back(id);
        return id;
    }
    void setBanState(std::int64_t banId, reg::BanState state, reg::WallTime at,
                     const Text& how) override {
        changes.push_back({banId, state, how, lifting});
        m_log.setBanState(banId, state, at, how);
    }
    std::vector<reg::BanRecord> bansDue(reg::WallTime now) override { return m_log.bansDue(now); }
    std::vector<reg::BanRecord> bans() override { return m_log.bans(); }

    // The last state this step gave the ban, if any.
    std::optional<Change> lastChangeOf(std::int64_t id) const {
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if (change->id == id) {
                return *change;
            }
        }
        return std::nullopt;
    }

    // Set around a Ban() that carries another server's ban.
    std::optional<reg::BanRecord> carried;
    // Set around the second try of a ban: the record it stays.
    std::optional<std::int64_t> again;
    // Set around a kick or ban someone else asked for, and its end.
    std::optional<DutyAuthor> author;
    std::optional<std::chrono::seconds> lasts;
    // Set around a lift.
    bool lifting = false;
    std::vector<std::int64_t> added;
    std::vector<Change> changes;

private:
    ModerationLog& m_log;
};

namespace {

// The core's lines go on to the caller's sink; its calls for the
// administrator become the step's reports instead, once each.
class LinesOnly : public ModerationSink {
public:
    explicit LinesOnly(ModerationSink* sink) : m_sink(sink) {}
    void line(const Text& text) override {
        if (m_sink != nullptr) {
            m_sink->line(text);
        }
    }
    void attention(const Text&) override {}

private:
    ModerationSink* m_sink;
};

bool ListedAs(const std::vector<PlayerSlot>& listed, int number, const Text& nick) {
    return std::any_of(listed.begin(), listed.end(), [&](const PlayerSlot& slot) {
        std::int32_t id = 0;
        return TryTextToInt(slot.id, id) && id == number && slot.nick == nick;
    });
}

const ModeratedPlayer* PlayerAt(const std::vector<ModeratedPlayer>& players, const Ipv4& address) {
    for (const ModeratedPlayer& player : players) {
        if (SoleAddressIn(player.address) == address) {
            return &player;
        }
    }
    return nullptr;
}

// A ban that may be carried to the other listed servers: active where it
// was made, its time not up, and not itself carried from elsewhere.
bool Carriable(const reg::BanRecord& ban, reg::WallTime now) {
    return ban.state == reg::BanState::Active && !ban.carriesBan &&
           (!ban.until || *ban.until > now) && SoleAddressIn(ban.address).has_value();
}

// Why a lift that failed is tried once more: the listing was unreadable,
// the unban went unanswered or the entry was not found. Not a clock set
// forward, nor another's ban lifted by mistake: those are the
// administrator's at once.
bool RetriedLift(const Text& how) {
    return how != reg::kClockJumped && how != reg::kBanAgain;
}

template <class Value>
void Bounded(std::deque<Value>& memory, Value value, std::size_t most) {
    if (memory.size() >= most) {
        memory.pop_front();
    }
    memory.push_back(std::move(value));
}

template <class Memory, class Value>
bool Holds(const Memory& memory, const Value& value) {
    return std::find(memory.begin(), memory.end(), value) != memory.end();
}

Text Key(const char* fact, std::int64_t id, const Text& detail = Text()) {
    return Text(fact) + ":" + IntToText(id) + ":" + detail;
}

}  // namespace

ServerDuties::ServerDuties(Setup setup)
    : m_setup(std::move(setup)),
      m_console(std::make_unique<TappedConsole>(m_setup.console)),
      m_log(std::make_unique<TappedLog>(m_setup.log)),
      m_sink(std::make_unique<LinesOnly>(m_setup.sink)),
      m_lifts(m_setup.steadyNow) {}

ServerDuties::~ServerDuties() = default;

Moderator ServerDuties::moderator() const {
    return {.console = *m_console,
            .sink = *m_sink,
            .log = m_log.get(),
            .now = m_setup.wallNow,
            .holdsLease = m_setup.holdsLease,
            .readsForAbsence = kReadsForAbsence,
            .moreAsksWhenUnanswered = kReadsForAbsence};
}

bool ServerDuties::kick(const ModeratedPlayer& player, const KickRequest& request,
                        const DutyAuthor& author) {
    if (m_kicks.size() >= kMostKicks) {
        return false;
    }
    m_kicks.push_back({.player = player, .request = request, .author = author});
    return true;
}

bool ServerDuties::ban(const ModeratedPlayer& player, const BanRequest& request,
                       std::chrono::seconds lasts, const DutyAuthor& author) {
    if (m_bans.size() >= kMostKicks) {
        return false;
    }
    m_bans.push_back({.player = player, .request = request, .lasts = lasts, .author = author});
    return true;
}

DutyStep ServerDuties::step(const std::vector<PlayerSlot>& listed, const ConsoleHealth& health) {
    m_reports.clear();
    m_log->changes.clear();
    m_log->added.clear();
    noteHealth(health);
    DutyStep done;
    if (!m_console->loggedIn()) {
        m_lookupRecorded = false;
        done.reports = std::move(m_reports);
        return done;
    }
    try {
        m_console->aim();
        const std::vector<ModeratedPlayer> players = lookUp(listed, done);
        followKicks(listed);
        followBans(listed, players);
        followLifts();
        followBanAgainMarks();
        BanAgainWhenSeen(moderator(), players);
        if (m_setup.settings.banEverywhere) {
            banEverywhere(players);
        }
        followUnconfirmedBans(players);
        if (m_setup.settings.liftBans) {
            liftExpired();
        }
    } catch (const Failure& failure) {
        // The channel failed: what is left waits for the next poll.
        m_sink->line(WithArg(Tr("ServerDuties", "Przerwano obowiązki administratora: %1"),
                             failure.message()));
    }
    m_log->carried.reset();
    m_log->again.reset();
    m_log->author.reset();
    m_log->lasts.reset();
    m_log->lifting = false;
    for (const std::int64_t id : m_log->added) {
        Bounded(m_made, id, kMostRemembered);
    }
    reportChanges();
    done.reports = std::move(m_reports);
    return done;
}

void ServerDuties::noteHealth(const ConsoleHealth& health) {
    if (health.refused && !m_refusedTold) {
        report({.kind = DutyReport::Kind::PasswordRefused}, Text());
    }
    m_refusedTold = health.refused;
    if (health.refused || health.recentRelogins > m_relogins) {
        m_lookupRecorded = false;
    }
    m_relogins = health.recentRelogins;
    if (health.recentRelogins >= kDropsTold && !m_dropsTold) {
        m_dropsTold = true;
        report({.kind = DutyReport::Kind::ConsoleDrops, .relogins = health.recentRelogins}, Text());
    } else if (health.recentRelogins <= kDropsTold / 2) {
        m_dropsTold = false;
    }
}

std::vector<ModeratedPlayer> ServerDuties::lookUp(const std::vector<PlayerSlot>& listed,
                                                  DutyStep& step) {
    const Text command(kFingerDatagram + 1);
    std::vector<Text> contents;
    m_console->command(command, [&](const Text& content) { contents.push_back(content); });
    if (!m_lookupRecorded) {
        // As the window does, once a login: a lookup every poll would fill
        // the journal with the same rows.
        m_lookupRecorded = true;
        Text joined;
        for (const Text& content : contents) {
            joined += content;
        }
        m_log->recordAction({.at = m_setup.wallNow(),
                             .kind = reg::ActionKind::Finger,
                             .command = command,
                             .reply = joined});
    }
    AddressTable table;
    WalkFingerReplies(contents, table);
    std::vector<ModeratedPlayer> players;
    for (const PlayerSlot& slot : listed) {
        std::int32_t number = 0;
        const std::optional<Text> line = AddressForIdCell(table, slot.id);
        const std::optional<Ipv4> address = line ? SoleAddressIn(*line) : std::nullopt;
        if (!address || slot.nick.empty() || !TryTextToInt(slot.id, number)) {
            continue;
        }
        step.addresses.emplace_back(slot.nick, address->text());
        players.push_back(
            {.nick = slot.nick, .number = number, .team = slot.team, .address = address->text()});
    }
    return players;
}

void ServerDuties::followKicks(const std::vector<PlayerSlot>& listed) {
    const auto needsAdministrator = [&](const PendingKick& kick, const Text& why) {
        report({.kind = DutyReport::Kind::NeedsAdministrator,
                .nick = kick.player.nick,
                .address = kick.player.address,
                .why = why},
               Text());
    };
    for (auto kick = m_kicks.begin(); kick != m_kicks.end();) {
        const bool listedStill = ListedAs(listed, kick->player.number, kick->player.nick);
        if (!listedStill) {
            // Kicked, or gone by himself before the kick went out: either
            // way no longer there.
            kick = m_kicks.erase(kick);
            continue;
        }
        if (kick->sent >= 2) {
            needsAdministrator(*kick,
                               WithArgs(Tr("ServerDuties",
                                           "po dwóch sv kick %1 gracz %2 nadal jest na "
                                           "serwerze pod tym numerem."),
                                        {IntToText(kick->player.number), kick->player.nick}));
            kick = m_kicks.erase(kick);
            continue;
        }
        m_console->sent.clear();
        try {
            m_log->author = kick->author;
            Kick(moderator(), kick->player, kick->request);
            m_log->author.reset();
        } catch (const Failure&) {
            if (m_console->went("sv kick")) {
                ++kick->sent;
            }
            throw;
        }
        if (m_console->went("sv kick")) {
            ++kick->sent;
        } else if (++kick->notSent >= 3) {
            // Three polls in a row listed him, and three fresh statuses did
            // not: the number check keeps refusing.
            needsAdministrator(*kick,
                               WithArgs(Tr("ServerDuties",
                                           "sv kick %1 nie wyszedł: trzy razy serwer nie "
                                           "potwierdził, że gracz %2 ma ten numer."),
                                        {IntToText(kick->player.number), kick->player.nick}));
            kick = m_kicks.erase(kick);
            continue;
        }
        ++kick;
    }
}

void ServerDuties::followBans(const std::vector<PlayerSlot>& listed,
                              const std::vector<ModeratedPlayer>& players) {
    // A ban goes out once: whatever its reply, the listing after it tells
    // (Ban() records it Active or Unconfirmed), and an Unconfirmed one is
    // this program's to follow up (followUnconfirmedBans), never sent again
    // from here.
    for (auto ban = m_bans.begin(); ban != m_bans.end();) {
        const auto here =
            std::find_if(players.begin(), players.end(), [&](const ModeratedPlayer& p) {
                return p.number == ban->player.number && p.nick == ban->player.nick;
            });
        if (here == players.end()) {
            // Gone, or the lookup does not place him (no address, no ban):
            // still listed after three steps, he is the administrator's.
            if (!ListedAs(listed, ban->player.number, ban->player.nick)) {
                ban = m_bans.erase(ban);
            } else if (++ban->notSent >= 3) {
                report({.kind = DutyReport::Kind::NeedsAdministrator,
                        .nick = ban->player.nick,
                        .why = WithArgs(Tr("ServerDuties",
                                           "sv ban %1 nie wyszedł: trzy razy nie udało się "
                                           "ustalić adresu gracza %2."),
                                        {IntToText(ban->player.number), ban->player.nick})},
                       Text());
                ban = m_bans.erase(ban);
            } else {
                ++ban;
            }
            continue;
        }
        const PendingBan pending = *ban;
        ban = m_bans.erase(ban);
        m_console->sent.clear();
        m_log->author = pending.author;
        m_log->lasts = pending.lasts;
        const std::size_t made = m_log->added.size();
        try {
            Ban(moderator(), *here, pending.request);
        } catch (const Failure&) {
            if (m_console->went("sv ban") && m_log->added.size() == made) {
                // Out, and nothing recorded to follow up: only the
                // administrator can tell whether it holds.
                report({.kind = DutyReport::Kind::NeedsAdministrator,
                        .nick = pending.player.nick,
                        .address = here->address,
                        .why = WithArg(Tr("ServerDuties",
                                          "sv ban %1 wyszedł, ale konsola przestała odpowiadać: "
                                          "nie wiadomo, czy ban jest na liście."),
                                       IntToText(pending.player.number))},
                       Text());
            }
            throw;
        }
        m_log->author.reset();
        m_log->lasts.reset();
        if (!m_console->went("sv ban")) {
            report({.kind = DutyReport::Kind::NeedsAdministrator,
                    .nick = pending.player.nick,
                    .address = here->address,
                    .why = WithArgs(Tr("ServerDuties",
                                       "sv ban %1 nie wyszedł: serwer nie potwierdził, że gracz "
                                       "%2 ma ten numer."),
                                    {IntToText(pending.player.number), pending.player.nick})},
                   Text());
        }
    }
}

ServerDuties::LiftTrack& ServerDuties::trackOf(std::int64_t id) {
    for (LiftTrack& track : m_liftTracks) {
        if (track.id == id) {
            return track;
        }
    }
    if (m_liftTracks.size() >= kMostRemembered) {
        m_liftTracks.pop_front();
    }
    return m_liftTracks.emplace_back(LiftTrack{.id = id});
}

void ServerDuties::followLifts() {
    // A lift that failed (its ban marked NeedsAttention by the core) is
    // looked at again on the next poll, with the listing read afresh: gone
    // from it, the lift did go through; held once, the ban is due again and
    // lifted from that new listing; held twice, it is the administrator's.
    // That it is gone may be a lost line: only several reads together say
    // so.
    std::optional<BanListing> listing;
    std::optional<std::vector<reg::BanRecord>> bans;
    for (LiftTrack& track : m_liftTracks) {
        if (!track.waiting) {
            continue;
        }
        if (!bans) {
            bans = m_log->bans();
        }
        std::optional<reg::BanRecord> ban;
        for (const reg::BanRecord& record : *bans) {
            if (record.id == track.id) {
                ban = record;
            }
        }
        const std::optional<Ipv4> address = ban ? SoleAddressIn(ban->address) : std::nullopt;
        if (!ban || ban->state != reg::BanState::NeedsAttention || !address) {
            track.waiting = false;
            continue;
        }
        if (!listing) {
            listing = CombinedListing(moderator());
        }
        ++track.followUps;
        const int held = listing->readable() ? listing->countOf(*address) : -1;
        const reg::WallTime now = m_setup.wallNow();
        if (held == 0) {
            track.waiting = false;
            const bool due = ban->until && *ban->until <= now;
            m_log->setBanState(
                track.id, reg::BanState::Lifted, now,
                ban->carriesBan && !due ? reg::kLiftedWithCarried : reg::kLiftedExpired);
        } else if (held == 1) {
            track.waiting = false;
            m_log->setBanState(track.id, reg::BanState::Active, now, Text());
        } else if (held > 1 || track.followUps >= kMostLiftFollowUps) {
            track.waiting = false;
            report({.kind = DutyReport::Kind::NeedsAdministrator,
                    .banId = track.id,
                    .nick = ban->nick,
                    .address = ban->address,
                    .why = ban->liftedHow},
                   Key("attention", track.id, ban->liftedHow));
        }
    }
}

void ServerDuties::followBanAgainMarks() {
    // The listing that said his ban went may have lost his line, and would
    // be told as a wrong unban and end in a second ban of an address the
    // server lists: it is read afresh first. Still listed, the ban is
    // Active again, as it was, with nothing told; gone, the administrator
    // is told, and the ban is made again when he is seen.
    std::optional<BanListing> listing;
    for (auto check = m_banAgainChecks.begin(); check != m_banAgainChecks.end();) {
        std::optional<reg::BanRecord> ban;
        for (reg::BanRecord& record : m_log->bans()) {
            if (record.id == check->id) {
                ban = std::move(record);
            }
        }
        if (!ban || ban->state != reg::BanState::NeedsAttention ||
            ban->liftedHow != reg::kBanAgain) {
            check = m_banAgainChecks.erase(check);
            continue;
        }
        const std::optional<Ipv4> address = SoleAddressIn(ban->address);
        if (!listing && address) {
            listing = CombinedListing(moderator());
        }
        const bool read = address && listing->readable();
        if (!read && ++check->followUps < kMostLiftFollowUps) {
            ++check;
            continue;
        }
        if (read && listing->countOf(*address) > 0) {
            m_log->setBanState(ban->id, reg::BanState::Active, m_setup.wallNow(), Text());
        } else {
            report({.kind = DutyReport::Kind::NeedsAdministrator,
                    .banId = ban->id,
                    .nick = ban->nick,
                    .address = ban->address,
                    .why = ban->liftedHow},
                   Key("attention", ban->id, ban->liftedHow));
        }
        check = m_banAgainChecks.erase(check);
    }
}

void ServerDuties::banEverywhere(const std::vector<ModeratedPlayer>& players) {
    const reg::WallTime now = m_setup.wallNow();
    std::vector<reg::BanRecord> own = m_log->bans();
    const auto carriedHere = [&](std::int64_t id) {
        return std::any_of(own.begin(), own.end(), [&](const reg::BanRecord& ban) {
            return ban.carriesBan == id && ban.state != reg::BanState::Lifted;
        });
    };

    // A carried ban whose ban was lifted before its time goes with it, one
    // a poll as bans whose time is up; one whose time is up is lifted as
    // any other (the same end). A ban lifted because its address was
    // banned again (reg::kBannedAgain) did not end: its successor stands.
    if (m_setup.elsewhere.find && (!m_setup.holdsLease || m_setup.holdsLease())) {
        const auto ended = std::find_if(own.begin(), own.end(), [&](const reg::BanRecord& ban) {
            if (!ban.carriesBan ||
                (ban.state != reg::BanState::Active && ban.state != reg::BanState::Unconfirmed) ||
                (ban.until && *ban.until <= now)) {
                return false;
            }
            const std::optional<reg::BanRecord> carried = m_setup.elsewhere.find(*ban.carriesBan);
            return carried && carried->state == reg::BanState::Lifted &&
                   carried->liftedHow != reg::kBannedAgain;
        });
        if (ended != own.end()) {
            const reg::BanRecord ban = *ended;
            // Put off when no steady listing came: the next poll tries
            // again.
            bool tried = true;
            lifting([&] { tried = LiftRecordedBan(moderator(), ban, LiftCause::CarriedEnded); });
            if (!tried) {
                putOff(ban.id);
            }
            own = m_log->bans();
        }
    }

    if (!m_setup.elsewhere.active || players.empty()) {
        return;
    }
    // An address two other servers ban is banned here once a poll: the
    // ban removes him, and the other is carried when he is seen again.
    std::vector<Ipv4> bannedNow;
    // Read when someone is to be banned, and again after each ban.
    std::optional<BanListing> listing;
    for (const reg::BanRecord& other : m_setup.elsewhere.active()) {
        if (!Carriable(other, now) || carriedHere(other.id)) {
            continue;
        }
        const Ipv4 address = *SoleAddressIn(other.address);
        const ModeratedPlayer* player = PlayerAt(players, address);
        if (player == nullptr || Holds(bannedNow, address)) {
            continue;
        }
        // An address the server lists already gets no second ban; when the
        // list cannot be read steady, nobody is banned this poll. Two reads
        // or so, not the many an unban's confirmation takes: he is to
        // be banned within a poll or two of being seen, and a line lost from
        // both reads costs no more than a second entry of his address,
        // which every later unban refuses to touch, asking the
        // administrator.
        if (!listing) {
            listing = SteadyListing(moderator());
        }
        if (!listing || !listing->readable()) {
            return;
        }
        if (listing->countOf(address) > 0) {
            continue;
        }
        listing.reset();
        bannedNow.push_back(address);
        m_log->carried = other;
        const std::size_t before = m_log->added.size();
        // Its end is the carried ban's (the log puts it in).
        Ban(moderator(), *player, {.reason = other.reason});
        m_log->carried.reset();
        if (m_log->added.size() == before) {
            continue;  // the number check refused: the next poll
        }
        const std::int64_t id = m_log->added.back();
        const auto change = m_log->lastChangeOf(id);
        if (!change || change->state == reg::BanState::Active) {
            report({.kind = DutyReport::Kind::BanCarried,
                    .banId = id,
                    .nick = player->nick,
                    .address = player->address,
                    .carries = other.id,
                    .from = other.server},
                   Key("carried", id));
        }
        own = m_log->bans();
    }
}

void ServerDuties::followUnconfirmedBans(const std::vector<ModeratedPlayer>& players) {
    // A ban this program made that the listing after it did not show: on a
    // later poll the listing is read again. Holding the address, the ban
    // stands; lacking it, the player is banned once more if the lookup sees
    // him, and after that second try a listing lacking it again is the
    // administrator's. An unreadable listing tells nothing: the next poll.
    std::optional<BanListing> listing;
    for (const reg::BanRecord& ban : m_log->bans()) {
        if (ban.state != reg::BanState::Unconfirmed || Holds(m_log->added, ban.id) ||
            (!ban.carriesBan && !Holds(m_made, ban.id))) {
            continue;
        }
        const std::optional<Ipv4> address = SoleAddressIn(ban.address);
        if (!address) {
            continue;
        }
        // That the address is missing may be a lost line: only several
        // reads together tell.
        if (!listing) {
            listing = CombinedListing(moderator());
        }
        if (!listing->readable()) {
            return;
        }
        const reg::WallTime now = m_setup.wallNow();
        if (listing->countOf(*address) > 0) {
            m_log->setBanState(ban.id, reg::BanState::Active, now, Text());
            if (ban.carriesBan) {
                reportCarried(ban);
            }
            continue;
        }
        if (Holds(m_banRetried, ban.id)) {
            m_log->setBanState(ban.id, reg::BanState::NeedsAttention, now, ban.liftedHow);
            continue;
        }
        const ModeratedPlayer* player = PlayerAt(players, *address);
        if (player == nullptr) {
            continue;  // not here: banned once more when he is
        }
        m_console->sent.clear();
        m_log->again = ban.id;
        Ban(moderator(), *player, {.reason = ban.reason});
        m_log->again.reset();
        listing.reset();
        if (!m_console->went("sv ban")) {
            continue;  // the number check refused: the next poll
        }
        Bounded(m_banRetried, ban.id, kMostRemembered);
        const auto change = m_log->lastChangeOf(ban.id);
        if ((!change || change->state == reg::BanState::Active) && ban.carriesBan) {
            reportCarried(ban);
        }
    }
}

void ServerDuties::reportCarried(const reg::BanRecord& ban) {
    std::optional<reg::BanRecord> other;
    if (ban.carriesBan && m_setup.elsewhere.find) {
        other = m_setup.elsewhere.find(*ban.carriesBan);
    }
    report({.kind = DutyReport::Kind::BanCarried,
            .banId = ban.id,
            .nick = ban.nick,
            .address = ban.address,
            .carries = ban.carriesBan.value_or(0),
            .from = other ? other->server : reg::RegisterServer{}},
           Key("carried", ban.id));
}

void ServerDuties::liftExpired() {
    // The lifts watch the clock at every poll and ask for the lease right
    // before a lift.
    lifting([&] { m_lifts.liftNext(moderator()); });
    if (const std::optional<std::int64_t> id = m_lifts.putOff()) {
        putOff(*id);
    }
}

void ServerDuties::putOff(std::int64_t id) {
    // A lift put off sent nothing and marked nothing, and is tried again
    // in the next round; a list that never reads steady (one that keeps
    // changing, a console that loses whole listings) must not keep a due
    // ban waiting unseen for ever.
    LiftTrack& track = trackOf(id);
    if (++track.followUps < kMostLiftFollowUps) {
        return;
    }
    for (const reg::BanRecord& ban : m_log->bans()) {
        if (ban.id == id && ban.state != reg::BanState::NeedsAttention) {
            m_log->setBanState(
                id, reg::BanState::NeedsAttention, m_setup.wallNow(),
                WithArg(Tr("ServerDuties",
                           "lista banów %1 razy nie dała się odczytać bez zmian między "
                           "odczytami; nic nie wysłano."),
                        IntToText(kMostLiftFollowUps)));
        }
    }
}

void ServerDuties::lifting(const std::function<void()>& lift) {
    const std::size_t from = m_log->changes.size();
    m_console->sent.clear();
    m_log->lifting = true;
    const auto noteUnban = [&] {
        m_log->lifting = false;
        const bool went = m_console->went("sv unban");
        for (std::size_t k = from; k < m_log->changes.size(); ++k) {
            m_log->changes[k].unbanSent = went;
        }
    };
    try {
        lift();
    } catch (const Failure&) {
        noteUnban();
        throw;
    }
    noteUnban();
}

void ServerDuties::reportChanges() {
    for (const TappedLog::Change& change : m_log->changes) {
        if (change.state != reg::BanState::Lifted &&
            change.state != reg::BanState::NeedsAttention) {
            continue;
        }
        // The state it holds now: a change later in the step may undo it.
        const std::optional<TappedLog::Change> last = m_log->lastChangeOf(change.id);
        if (!last || last->state != change.state || last->how != change.how) {
            continue;
        }
        std::optional<reg::BanRecord> ban;
        for (reg::BanRecord& record : m_log->bans()) {
            if (record.id == change.id) {
                ban = std::move(record);
            }
        }
        const Text nick = ban ? ban->nick : Text();
        const Text address = ban ? ban->address : Text();
        if (change.state == reg::BanState::Lifted) {
            if (change.how == reg::kLiftedExpired) {
                report({.kind = DutyReport::Kind::BanLifted,
                        .banId = change.id,
                        .nick = nick,
                        .address = address},
                       Key("lifted", change.id));
            } else if (change.how == reg::kLiftedWithCarried) {
                const std::int64_t carries = ban ? ban->carriesBan.value_or(0) : 0;
                std::optional<reg::BanRecord> other;
                if (carries != 0 && m_setup.elsewhere.find) {
                    other = m_setup.elsewhere.find(carries);
                }
                report({.kind = DutyReport::Kind::CarriedBanLifted,
                        .banId = change.id,
                        .nick = nick,
                        .address = address,
                        .carries = carries,
                        .from = other ? other->server : reg::RegisterServer{}},
                       Key("lifted", change.id));
            }
            continue;
        }
        if (change.how == reg::kBanAgain) {
            // Looked at again on the next poll, from a steady listing read
            // afresh.
            const bool held =
                std::any_of(m_banAgainChecks.begin(), m_banAgainChecks.end(),
                            [&](const BanAgainCheck& check) { return check.id == change.id; });
            if (!held) {
                Bounded(m_banAgainChecks, BanAgainCheck{.id = change.id}, kMostRemembered);
            }
            continue;
        }
        if (change.duringLift && RetriedLift(change.how)) {
            // A lift that failed: looked at again on the next poll, unless
            // its second unban went unconfirmed or it failed too often.
            LiftTrack& track = trackOf(change.id);
            track.unconfirmed += change.unbanSent ? 1 : 0;
            track.waiting = track.unconfirmed < 2 && track.followUps < kMostLiftFollowUps;
            if (track.waiting) {
                continue;
            }
        }
        report({.kind = DutyReport::Kind::NeedsAdministrator,
                .banId = change.id,
                .nick = nick,
                .address = address,
                .why = change.how},
               Key("attention", change.id, change.how));
    }
}

void ServerDuties::report(DutyReport report, const Text& key) {
    if (!key.empty()) {
        if (Holds(m_told, key)) {
            return;
        }
        Bounded(m_told, key, kMostRemembered);
    }
    m_reports.push_back(std::move(report));
}
