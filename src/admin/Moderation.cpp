#include "admin/Moderation.h"

#include <algorithm>
#include <vector>

#include "admin/AdminReplies.h"
#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Translation.h"
#include "status/StatusReply.h"

namespace {

Text Joined(const std::vector<Text>& contents) {
    Text joined;
    for (const Text& content : contents) {
        if (!joined.empty()) {
            joined += '\n';
        }
        joined += content;
    }
    return joined;
}

void Record(const Moderator& moderator, reg::ActionKind kind, const Text& command,
            const std::vector<Text>& replies, const Text& reason = Text()) {
    if (moderator.log != nullptr) {
        moderator.log->recordAction({.at = moderator.now(),
                                     .kind = kind,
                                     .command = command,
                                     .reply = Joined(replies),
                                     .reason = reason});
    }
}

// Sends a command and reads its replies until silence; with `shown` each
// reply goes to the sink as a typed command's does.
std::vector<Text> Exchange(const Moderator& moderator, const Text& command, bool shown) {
    std::vector<Text> replies;
    moderator.console.command(command, [&](const Text& content) {
        if (shown) {
            moderator.sink.line(content);
        }
        replies.push_back(content);
    });
    return replies;
}

// The server's status asked afresh, and the number checked against it: the
// grids may be a poll old, and numbers move when players leave and join.
bool NumberStillHeld(const Moderator& moderator, const ModeratedPlayer& player) {
    const Text reply = moderator.console.status();
    if (!IsStatusAnswer(reply)) {
        moderator.sink.line(Tr("Moderation", "Serwer nie podał swojego stanu; nic nie wysłano."));
        return false;
    }
    PlayerTable fresh{};
    std::vector<Text> elements;
    int listed = 0;
    try {
        listed = ListedSlots(DecodeStatusReply(reply, elements, fresh));
    } catch (const Failure&) {
        moderator.sink.line(
            Tr("Moderation", "Nie udało się odczytać stanu serwera; nic nie wysłano."));
        return false;
    }
    if (!NumberStillBelongsTo(fresh, listed, player.number, player.nick)) {
        moderator.sink.line(
            WithArgs(Tr("Moderation", "Gracz %1 nie ma już numeru %2; nic nie wysłano."),
                     {player.nick, IntToText(player.number)}));
        return false;
    }
    return true;
}

// Logged in, aimed, and the number still the player's.
bool ReadyFor(const Moderator& moderator, const ModeratedPlayer& player) {
    if (!moderator.console.loggedIn()) {
        moderator.sink.line(Tr("Moderation", "Niezalogowany; nic nie wysłano."));
        return false;
    }
    if (moderator.console.aimForUser()) {
        return false;
    }
    return NumberStillHeld(moderator, player);
}

Text NumberCommand(const char* verb, int number) {
    return Text(verb) + " " + IntToText(number);
}

// Whether entry `shown` is still on the listing as the tab showed it: its
// number once, holding the same address.
bool StillListedAsShown(const BanListing& listing, const BanEntry& shown) {
    int withNumber = 0;
    bool same = false;
    for (const BanEntry& entry : listing.entries()) {
        if (entry.number == shown.number) {
            ++withNumber;
            same = entry.address == shown.address;
        }
    }
    return withNumber == 1 && same;
}

// The addresses that left the listing between `before` and `after`, one for
// each entry gone, less one of `wanted`.
std::vector<Ipv4> OthersGone(const BanListing& before, const BanListing& after,
                             const Ipv4& wanted) {
    std::vector<Ipv4> gone;
    std::vector<BanEntry> left = after.entries();
    for (const BanEntry& entry : before.entries()) {
        const auto still = std::find_if(left.begin(), left.end(), [&](const BanEntry& later) {
            return later.address == entry.address;
        });
        if (still != left.end()) {
            left.erase(still);
        } else {
            gone.push_back(entry.address);
        }
    }
    const auto mine = std::find(gone.begin(), gone.end(), wanted);
    if (mine != gone.end()) {
        gone.erase(mine);
    }
    return gone;
}

// "Nick (address)" for the register's ban of an address, or the address alone.
Text WhoseBan(const Moderator& moderator, const Ipv4& address) {
    if (moderator.log != nullptr) {
        for (const reg::BanRecord& ban : moderator.log->bans()) {
            if (ban.state != reg::BanState::Lifted && SoleAddressIn(ban.address) == address) {
                return ban.nick + " (" + address.text() + ")";
            }
        }
    }
    return address.text();
}

// IGI 2 unbans by position, and another administrator may change the list
// between our listing and our unban: when an unban lifted someone else's
// ban, that is said at once, to the memo and to the administrator, and his
// bans are marked to be made again when his address is next seen.
bool ToldOthersGone(const Moderator& moderator, const UnbanConfirmation& after,
                    const BanListing& before, const BanEntry& wanted,
                    const std::vector<Text>& unbanReplies) {
    if (!after.readable) {
        return false;
    }
    std::vector<Ipv4> others = OthersGone(before, after.listing, wanted.address);
    if (others.empty()) {
        return false;
    }
    // Another administrator's unban may account for the rest: when the
    // server's reply names the address it lifted, that is the one ours hit.
    std::vector<Ipv4> named;
    for (const Text& reply : unbanReplies) {
        for (const Ipv4& address : AddressesIn(reply)) {
            named.push_back(address);
        }
    }
    if (named.size() == 1) {
        if (named[0] == wanted.address ||
            std::find(others.begin(), others.end(), named[0]) == others.end()) {
            return false;
        }
        others = named;
    }
    // Only an address known to be ours is banned again by itself; of
    // several, the administrator must tell which.
    const bool known = others.size() == 1;
    for (const Ipv4& other : others) {
        const Text message =
            known ? WithArgs(Tr("Moderation",
                                "sv unban %1 zdjął ban %2, nie %3: lista banów zmieniła się w "
                                "międzyczasie. Zostanie zbanowany ponownie, gdy jego adres wróci "
                                "na serwer."),
                             {IntToText(wanted.number), WhoseBan(moderator, other),
                              WhoseBan(moderator, wanted.address)})
                  : WithArgs(Tr("Moderation",
                                "Po sv unban %1 z listy banów zniknął też ban %2, nie tylko %3: "
                                "lista banów zmieniła się w międzyczasie; sprawdź go."),
                             {IntToText(wanted.number), WhoseBan(moderator, other),
                              WhoseBan(moderator, wanted.address)});
        moderator.sink.line(message);
        moderator.sink.attention(message);
        if (moderator.log == nullptr) {
            continue;
        }
        const reg::WallTime at = moderator.now();
        for (const reg::BanRecord& ban : moderator.log->bans()) {
            if (ban.state != reg::BanState::Lifted && SoleAddressIn(ban.address) == other) {
                moderator.log->setBanState(ban.id, reg::BanState::NeedsAttention, at,
                                           known ? Text(reg::kBanAgain) : message);
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// Every entry and unreadable line of `from` that `into` lacks, added to it.
void AddLines(BanListing& into, const BanListing& from) {
    into.answered = into.answered || from.answered;
    for (const BanListingLine& line : from.lines) {
        const bool held =
            std::any_of(into.lines.begin(), into.lines.end(), [&](const BanListingLine& other) {
                return line.entry ? other.entry && other.entry->number == line.entry->number &&
                                        other.entry->address == line.entry->address
                                  : !other.entry && other.raw == line.raw;
            });
        if (!held) {
            into.lines.push_back(line);
        }
    }
    into.saysEmpty = into.entries().empty() && (into.saysEmpty || from.saysEmpty);
}

// The server sends a listing one datagram a line, and a line can be lost
// on its own, but a read never makes one up or moves one: reads that do
// not disagree (ReadsDisagree) are one list with lines lost, and are taken
// together. One that disagrees with the reads before it says that the list
// changed in between (another administrator's unban renumbers the entries
// after it), and the reads start again from it. Steady: two readable reads
// since the last change, read until one brings no line the others lacked,
// at most kMostListingReads in all (besides those unanswered and asked
// again, up to moreAsksWhenUnanswered). `first` is the read made already.
std::optional<BanListing> SteadyFrom(const Moderator& moderator, BanListing first) {
    constexpr int kMostListingReads = 4;
    BanListing together = std::move(first);
    int readable = together.readable() ? 1 : 0;
    int unanswered = 0;
    for (int read = 1; read < kMostListingReads;) {
        BanListing next = AskBanListing(moderator);
        if (!next.answered && unanswered < moderator.moreAsksWhenUnanswered) {
            ++unanswered;
            continue;
        }
        ++read;
        if (ReadsDisagree(together, next)) {
            together = std::move(next);
            readable = 1;
            continue;
        }
        const std::size_t held = together.lines.size();
        AddLines(together, next);
        if (next.readable() && ++readable >= 2 && together.lines.size() == held) {
            break;
        }
    }
    if (readable < 2) {
        return std::nullopt;
    }
    return together;
}

// `first` and the reads after it taken together, until readsForAbsence of
// them answered or moreAsksWhenUnanswered more were asked.
BanListing CombinedFrom(const Moderator& moderator, BanListing first) {
    BanListing combined = std::move(first);
    int answered = combined.answered ? 1 : 0;
    const int mostAsks = moderator.readsForAbsence + moderator.moreAsksWhenUnanswered;
    for (int asked = 1; asked < mostAsks && answered < moderator.readsForAbsence; ++asked) {
        const BanListing next = AskBanListing(moderator);
        answered += next.answered ? 1 : 0;
        AddLines(combined, next);
    }
    return combined;
}

// Whether the server's replies to "sv unban N" name exactly one address,
// and which.
std::optional<Ipv4> NamedByReplies(const std::vector<Text>& replies) {
    std::vector<Ipv4> named;
    for (const Text& reply : replies) {
        for (const Ipv4& address : AddressesIn(reply)) {
            named.push_back(address);
        }
    }
    if (named.size() != 1) {
        return std::nullopt;
    }
    return named[0];
}

}  // namespace

BanListing CombinedListing(const Moderator& moderator) {
    moderator.console.drain();
    return CombinedFrom(moderator, AskBanListing(moderator));
}

std::optional<BanListing> SteadyListing(const Moderator& moderator) {
    moderator.console.drain();
    BanListing first = AskBanListing(moderator);
    for (int again = 0; !first.answered && again < moderator.moreAsksWhenUnanswered; ++again) {
        first = AskBanListing(moderator);
    }
    if (!first.readable()) {
        return first;
    }
    return SteadyFrom(moderator, std::move(first));
}

void Kick(const Moderator& moderator, const ModeratedPlayer& player, const KickRequest& request) {
    if (!ReadyFor(moderator, player)) {
        return;
    }
    const Text command = NumberCommand("sv kick", player.number);
    Record(moderator, reg::ActionKind::Kick, command, Exchange(moderator, command, true),
           request.reason);
}

bool Ban(const Moderator& moderator, const ModeratedPlayer& player, const BanRequest& request) {
    if (!ReadyFor(moderator, player)) {
        return false;
    }
    const Text command = NumberCommand("sv ban", player.number);
    Record(moderator, reg::ActionKind::Ban, command, Exchange(moderator, command, true),
           request.reason);

    // The server bans the address, which only its listing shows; without
    // the address there is nothing to look for in it.
    const std::optional<Ipv4> address = SoleAddressIn(player.address);
    Text unconfirmed;
    if (!address) {
        unconfirmed = WithArg(Tr("Moderation",
                                 "Adres gracza %1 nie jest znany: nie sprawdzono, czy ban jest na "
                                 "liście banów."),
                              player.nick);
    } else {
        const BanListing listing = AskBanListing(moderator);
        if (!listing.readable()) {
            unconfirmed = WithArg(Tr("Moderation",
                                     "Nie udało się odczytać listy banów: ban gracza %1 "
                                     "niepotwierdzony."),
                                  player.nick);
        } else if (listing.countOf(*address) == 0) {
            unconfirmed = WithArgs(Tr("Moderation",
                                      "Adresu %1 nie ma na liście banów: ban gracza %2 "
                                      "niepotwierdzony."),
                                   {address->text(), player.nick});
        } else {
            moderator.sink.line(
                WithArg(Tr("Moderation", "Adres %1 jest na liście banów."), address->text()));
        }
    }
    if (!unconfirmed.empty()) {
        moderator.sink.line(unconfirmed);
    }
    if (moderator.log == nullptr) {
        return true;
    }
    const reg::WallTime at = moderator.now();
    const std::int64_t id =
        moderator.log->addBan({.at = at,
                               .address = address ? address->text() : player.address,
                               .nick = player.nick,
                               .playerNumber = player.number,
                               .reason = request.reason,
                               .limit = request.limit});
    if (!unconfirmed.empty()) {
        moderator.log->setBanState(id, reg::BanState::Unconfirmed, at, unconfirmed);
    }
    return true;
}

BanListing AskBanListing(const Moderator& moderator) {
    const Text command = "sv listban";
    const std::vector<Text> replies = Exchange(moderator, command, false);
    Record(moderator, reg::ActionKind::ListBan, command, replies);
    return ParseBanListing(replies);
}

BanListing ReadBanListing(const Moderator& moderator) {
    if (!moderator.console.loggedIn() || moderator.console.aimForUser()) {
        return {};
    }
    moderator.console.drain();
    const BanListing listing = AskBanListing(moderator);
    RecheckMarkedBans(moderator, listing);
    return listing;
}

void RecheckMarkedBans(const Moderator& moderator, const BanListing& listing) {
    if (moderator.log == nullptr || !listing.readable()) {
        return;
    }
    for (const reg::BanRecord& ban : moderator.log->bans()) {
        if (ban.state == reg::BanState::NeedsAttention && ban.liftedHow != reg::kBanAgain &&
            ban.liftedHow != reg::kClockJumped && ChooseUnbanEntry(listing, ban.address).entry) {
            moderator.log->setBanState(ban.id, reg::BanState::Active, moderator.now(), Text());
        }
    }
}

UnbanConfirmation UnbanAndConfirm(const Moderator& moderator, const BanEntry& entry, int before,
                                  bool shown) {
    const Text command = NumberCommand("sv unban", entry.number);
    UnbanConfirmation confirmation;
    confirmation.replies = Exchange(moderator, command, shown);
    Record(moderator, reg::ActionKind::Unban, command, confirmation.replies);
    BanListing first = AskBanListing(moderator);
    const int held = first.countOf(entry.address);
    // The server's own word that it lifted the wanted address confirms the
    // unban even when no listing can be read whole; a line that holds the
    // address still (a read makes no line up) says otherwise.
    const std::optional<Ipv4> named = NamedByReplies(confirmation.replies);
    if (named == entry.address && held < before) {
        confirmation.readable = first.readable();
        confirmation.listing = std::move(first);
        confirmation.remaining = before - 1;
        confirmation.confirmed = true;
        return confirmation;
    }
    // Any other conclusion, that the address left or that another one did,
    // may come of a lost line: it is drawn only from several reads together.
    confirmation.listing = CombinedFrom(moderator, std::move(first));
    confirmation.readable = confirmation.listing.readable();
    confirmation.remaining = confirmation.listing.countOf(entry.address);
    confirmation.confirmed = confirmation.readable && confirmation.remaining < before;
    return confirmation;
}

UnbanOutcome UnbanEntry(const Moderator& moderator, const BanEntry& shown) {
    UnbanOutcome outcome;
    const auto tell = [&](const Text& message) {
        outcome.message = message;
        moderator.sink.line(message);
    };
    if (!moderator.console.loggedIn()) {
        tell(Tr("Moderation", "Niezalogowany; nic nie wysłano."));
        return outcome;
    }
    if (const std::optional<Text> unreachable = moderator.console.aimForUser()) {
        outcome.message = *unreachable;
        return outcome;
    }
    const Text number = IntToText(shown.number);
    const Text address = shown.address.text();
    const std::optional<BanListing> steady = SteadyListing(moderator);
    if (!steady) {
        tell(WithArg(Tr("Moderation",
                        "Lista banów zmieniała się między dwoma odczytami; adres %1 "
                        "nie został odbanowany, nic nie wysłano."),
                     address));
        return outcome;
    }
    outcome.listing = *steady;
    if (!StillListedAsShown(outcome.listing, shown)) {
        tell(WithArgs(Tr("Moderation",
                         "Lista banów zmieniła się: pod numerem %1 nie ma już "
                         "adresu %2; nic nie wysłano."),
                      {number, address}));
        return outcome;
    }
    const int before = outcome.listing.countOf(shown.address);
    const UnbanConfirmation after = UnbanAndConfirm(moderator, shown, before, true);
    outcome.sent = true;
    outcome.listing = after.listing;
    ToldOthersGone(moderator, after, *steady, shown, after.replies);
    if (!after.readable) {
        tell(WithArg(Tr("Moderation", "Nie udało się odczytać listy banów po sv unban %1."),
                     number));
        return outcome;
    }
    if (!after.confirmed) {
        tell(WithArgs(Tr("Moderation", "Po sv unban %1 adres %2 nadal jest na liście banów."),
                      {number, address}));
        return outcome;
    }
    outcome.confirmed = true;
    tell(WithArg(Tr("Moderation", "Adres %1 zdjęty z listy banów."), address));
    RecheckMarkedBans(moderator, after.listing);
    if (after.remaining == 0 && moderator.log != nullptr) {
        const reg::WallTime at = moderator.now();
        for (const reg::BanRecord& ban : moderator.log->bans()) {
            if (ban.state != reg::BanState::Lifted && SoleAddressIn(ban.address) == shown.address) {
                moderator.log->setBanState(ban.id, reg::BanState::Lifted, at, reg::kLiftedByHand);
            }
        }
    }
    return outcome;
}

// The listing read steady on a quiet channel, the one entry holding its
// address unbanned, and the listing read again must lack it and nothing
// else. No pause falls inside: the caller paces between bans.
bool LiftRecordedBan(const Moderator& moderator, const reg::BanRecord& ban, LiftCause cause) {
    const bool expired = cause == LiftCause::Expired;
    const auto needsAttention = [&](const Text& why) {
        moderator.log->setBanState(ban.id, reg::BanState::NeedsAttention, moderator.now(), why);
        const Text message = WithArgs(
            expired ? Tr("Moderation", "Ban gracza %1 (%2) wygasł, ale go nie zdjęto: %3")
                    : Tr("Moderation",
                         "Ban gracza %1 (%2) przeniesiony z innego serwera skończył się tam, "
                         "ale tu go nie zdjęto: %3"),
            {ban.nick, ban.address, why});
        moderator.sink.line(message);
        moderator.sink.attention(message);
    };
    if (ban.state == reg::BanState::NeedsAttention && ban.liftedHow == reg::kBanAgain) {
        // Its entry went by mistake already; its time is up, so it is not
        // made again either.
        moderator.log->setBanState(ban.id, reg::BanState::Lifted, moderator.now(),
                                   reg::kLiftedExpired);
        return true;
    }
    const std::optional<BanListing> listing = SteadyListing(moderator);
    if (!listing) {
        // Someone else is changing the list: the ban stays due, for the next
        // round.
        moderator.sink.line(WithArgs(Tr("Moderation",
                                        "Lista banów zmieniała się między dwoma "
                                        "odczytami; ban gracza %1 (%2) poczeka."),
                                     {ban.nick, ban.address}));
        return false;
    }
    const UnbanChoice choice = ChooseUnbanEntry(*listing, ban.address);
    if (!choice.entry) {
        needsAttention(choice.refusal);
        return true;
    }
    const Text number = IntToText(*choice.entry);
    // The choice is the one entry holding the address.
    const BanEntry entry{.number = *choice.entry, .address = *SoleAddressIn(ban.address)};
    const UnbanConfirmation after = UnbanAndConfirm(moderator, entry, 1, false);
    const bool others = ToldOthersGone(moderator, after, *listing, entry, after.replies);
    if (!after.readable && !after.confirmed) {
        needsAttention(WithArg(
            Tr("Moderation", "po sv unban %1 nie udało się odczytać listy banów."), number));
    } else if (!after.confirmed) {
        needsAttention(
            others ? WithArg(Tr("Moderation",
                                "sv unban %1 zdjął cudzy ban, a adres nadal jest na liście banów."),
                             number)
                   : WithArg(Tr("Moderation", "po sv unban %1 adres nadal jest na liście banów."),
                             number));
    } else {
        moderator.log->setBanState(ban.id, reg::BanState::Lifted, moderator.now(),
                                   expired ? reg::kLiftedExpired : reg::kLiftedWithCarried);
        moderator.sink.line(WithArgs(
            expired ? Tr("Moderation", "Ban gracza %1 (%2) wygasł i został zdjęty.")
                    : Tr("Moderation",
                         "Ban gracza %1 (%2) przeniesiony z innego serwera skończył się tam "
                         "i został zdjęty także tutaj."),
            {ban.nick, entry.address.text()}));
    }
    return true;
}

namespace {

// The limit a ban was made with; one no limit gives is taken for good.
reg::BanLimit LimitOf(const reg::BanRecord& ban) {
    if (!ban.until) {
        return reg::BanLimit::Permanent;
    }
    for (const reg::BanLimit limit :
         {reg::BanLimit::Hour, reg::BanLimit::Day, reg::BanLimit::Week, reg::BanLimit::Month}) {
        if (BanDuration(limit) == *ban.until - ban.at) {
            return limit;
        }
    }
    return reg::BanLimit::Permanent;
}

// How many commands a ban's lift sends when it gets as far as the unban.
constexpr int kCommandsPerLift = 4;

}  // namespace

void ExpiredBanLifts::retryMarked() {
    m_retryMarked = true;
    m_retried.clear();
}

std::optional<reg::BanRecord> ExpiredBanLifts::nextDue(const Moderator& moderator) const {
    for (reg::BanRecord& ban : moderator.log->bansDue(moderator.now())) {
        const bool marked = ban.state == reg::BanState::NeedsAttention;
        const bool toBanAgain = marked && ban.liftedHow == reg::kBanAgain;
        if (marked && ban.liftedHow == reg::kClockJumped) {
            continue;
        }
        if (std::find(m_putOff.begin(), m_putOff.end(), ban.id) != m_putOff.end()) {
            continue;
        }
        if (!marked || toBanAgain ||
            (m_retryMarked &&
             std::find(m_retried.begin(), m_retried.end(), ban.id) == m_retried.end())) {
            return std::move(ban);
        }
    }
    return std::nullopt;
}

void ExpiredBanLifts::watchClock(reg::WallTime now) {
    // Less than this between the two clocks is the steps' own jitter.
    constexpr std::chrono::minutes kNoise{1};
    const auto steady = m_steadyNow();
    if (m_lastStep) {
        const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(
            (now - m_lastStep->first) - (steady - m_lastStep->second));
        if (ahead > kNoise || ahead < -kNoise) {
            // A machine that sleeps often makes many; the oldest go first,
            // so that weeks of them stay a bounded memory.
            constexpr std::size_t kJumpsKept = 256;
            if (m_jumps.size() >= kJumpsKept) {
                m_jumps.erase(m_jumps.begin());
            }
            m_jumps.push_back({.seenAt = now, .ahead = ahead});
        }
    }
    m_lastStep = {now, steady};
}

std::chrono::seconds ExpiredBanLifts::jumpedSince(reg::WallTime since) const {
    std::chrono::seconds jumped{0};
    for (const ClockJump& jump : m_jumps) {
        if (jump.seenAt > since) {
            jumped += jump.ahead;
        }
    }
    return jumped;
}

bool ExpiredBanLifts::liftNext(const Moderator& moderator) {
    if (moderator.log == nullptr) {
        return false;
    }
    m_lastPutOff.reset();
    const reg::WallTime now = moderator.now();
    watchClock(now);
    if (!moderator.console.loggedIn()) {
        return false;
    }
    const std::optional<reg::BanRecord> ban = nextDue(moderator);
    if (!ban) {
        // The round is over; what was put off is tried in the next one.
        m_retryMarked = false;
        m_putOff.clear();
        return false;
    }
    // Asked before anything is read or changed for the ban: whoever holds
    // the lease lifts it, and this program waits for its next tick.
    if (moderator.holdsLease && !moderator.holdsLease()) {
        return false;
    }
    if (ban->state == reg::BanState::NeedsAttention) {
        m_retried.push_back(ban->id);
    }
    // Due only by a clock set forward: the administrator decides.
    constexpr std::chrono::hours kClockTolerance{24};
    const std::chrono::seconds jumped = jumpedSince(ban->at);
    if (ban->until && jumped > kClockTolerance && now - jumped < *ban->until) {
        moderator.log->setBanState(ban->id, reg::BanState::NeedsAttention, now, reg::kClockJumped);
        const Text message = WithArgs(
            Tr("Moderation",
               "Ban gracza %1 (%2) wygasł tylko według zegara komputera, który od nałożenia bana "
               "przestawiono do przodu o %3 h; nie zdjęto go. Zdejmij go ręcznie na karcie Bany, "
               "jeśli jego czas naprawdę minął."),
            {ban->nick, ban->address,
             IntToText(std::chrono::duration_cast<std::chrono::hours>(jumped).count())});
        moderator.sink.line(message);
        moderator.sink.attention(message);
        return anotherDue(moderator);
    }
    // A channel that fails ends the round; the bans stay due and the next
    // round tries them again.
    try {
        moderator.console.aim();
        if (!LiftRecordedBan(moderator, *ban, LiftCause::Expired)) {
            m_putOff.push_back(ban->id);
            m_lastPutOff = ban->id;
        }
    } catch (const Failure& failure) {
        moderator.sink.line(WithArg(Tr("Moderation", "Nie udało się zdjąć wygasłych banów: %1"),
                                    failure.message()));
        return false;
    }
    return anotherDue(moderator);
}

bool ExpiredBanLifts::anotherDue(const Moderator& moderator) {
    if (nextDue(moderator)) {
        return true;
    }
    // The round is over with this step: a marked ban is not tried again
    // until the next login.
    m_retryMarked = false;
    m_putOff.clear();
    return false;
}

void BanAgainWhenSeen(const Moderator& moderator, const std::vector<ModeratedPlayer>& players) {
    if (moderator.log == nullptr || !moderator.console.loggedIn()) {
        return;
    }
    // Read once, when someone marked is seen, and again after each ban.
    std::optional<BanListing> listing;
    bool aimed = false;
    for (const reg::BanRecord& ban : moderator.log->bans()) {
        if (ban.state != reg::BanState::NeedsAttention || ban.liftedHow != reg::kBanAgain) {
            continue;
        }
        if (ban.until && *ban.until <= moderator.now()) {
            // Its time ran out meanwhile: nothing to make again.
            moderator.log->setBanState(ban.id, reg::BanState::Lifted, moderator.now(),
                                       reg::kLiftedExpired);
            continue;
        }
        const std::optional<Ipv4> address = SoleAddressIn(ban.address);
        const auto seen = std::find_if(players.begin(), players.end(), [&](const auto& player) {
            return address && SoleAddressIn(player.address) == address;
        });
        if (seen == players.end()) {
            continue;
        }
        // The unban that seemed to lift his ban may only have lost his line
        // of the listing read after it: the server is asked again first.
        if (!listing) {
            aimed = aimed || !moderator.console.aimForUser();
            if (aimed) {
                listing = CombinedListing(moderator);
            }
        }
        if (!listing || !listing->readable()) {
            return;  // nothing can be told this time: the next sighting
        }
        if (listing->countOf(*address) > 0) {
            // Still banned: the marked ban is Active again, as it was.
            moderator.log->setBanState(ban.id, reg::BanState::Active, moderator.now(), Text());
            continue;
        }
        ModeratedPlayer player = *seen;
        player.address = address->text();
        if (Ban(moderator, player, {.reason = ban.reason, .limit = LimitOf(ban)})) {
            moderator.log->setBanState(ban.id, reg::BanState::Lifted, moderator.now(),
                                       reg::kBannedAgain);
            listing.reset();  // the ban changed the list
        }
    }
}

void LiftExpiredBans(const Moderator& moderator, bool retryMarked) {
    ExpiredBanLifts lifts;
    if (retryMarked) {
        lifts.retryMarked();
    }
    CommandPacing pacing;
    while (lifts.liftNext(moderator)) {
        for (int sent = 0; sent < kCommandsPerLift; ++sent) {
            pacing.afterSend();
        }
    }
}
