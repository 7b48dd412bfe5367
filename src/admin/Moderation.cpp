#include "admin/Moderation.h"

#include <vector>

#include "admin/AdminReplies.h"
#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Translation.h"
#include "register/SystemUser.h"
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

}  // namespace

void Kick(const Moderator& moderator, const ModeratedPlayer& player, const KickRequest& request) {
    if (!ReadyFor(moderator, player)) {
        return;
    }
    const Text command = NumberCommand("sv kick", player.number);
    Record(moderator, reg::ActionKind::Kick, command, Exchange(moderator, command, true),
           request.reason);
}

void Ban(const Moderator& moderator, const ModeratedPlayer& player, const BanRequest& request) {
    if (!ReadyFor(moderator, player)) {
        return;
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
        return;
    }
    const reg::WallTime at = moderator.now();
    const std::int64_t id =
        moderator.log->addBan({.at = at,
                               .address = address ? address->text() : player.address,
                               .nick = player.nick,
                               .playerNumber = player.number,
                               .reason = request.reason,
                               .who = reg::SystemUserName(),
                               .limit = request.limit});
    if (!unconfirmed.empty()) {
        moderator.log->setBanState(id, reg::BanState::Unconfirmed, at, unconfirmed);
    }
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
    return AskBanListing(moderator);
}

UnbanConfirmation UnbanAndConfirm(const Moderator& moderator, const BanEntry& entry, int before,
                                  bool shown, CommandPacing* pacing) {
    const auto paced = [&] {
        if (pacing != nullptr) {
            pacing->afterSend();
        }
    };
    const Text command = NumberCommand("sv unban", entry.number);
    Record(moderator, reg::ActionKind::Unban, command, Exchange(moderator, command, shown));
    paced();
    UnbanConfirmation confirmation;
    confirmation.listing = AskBanListing(moderator);
    paced();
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
    outcome.listing = AskBanListing(moderator);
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

void LiftExpiredBans(const Moderator& moderator, bool retryMarked) {
    if (!moderator.console.loggedIn() || moderator.log == nullptr) {
        return;
    }
    std::vector<reg::BanRecord> due;
    for (reg::BanRecord& ban : moderator.log->bansDue(moderator.now())) {
        if (retryMarked || ban.state != reg::BanState::NeedsAttention) {
            due.push_back(std::move(ban));
        }
    }
    if (due.empty()) {
        return;
    }
    const auto needsAttention = [&](const reg::BanRecord& ban, const Text& why) {
        moderator.log->setBanState(ban.id, reg::BanState::NeedsAttention, moderator.now(), why);
        const Text message =
            WithArgs(Tr("Moderation", "Ban gracza %1 (%2) wygasł, ale go nie zdjęto: %3"),
                     {ban.nick, ban.address, why});
        moderator.sink.line(message);
        moderator.sink.attention(message);
    };
    // A channel that fails ends the round; the bans stay due and the next
    // round tries them again.
    try {
        moderator.console.aim();
        CommandPacing pacing;
        for (const reg::BanRecord& ban : due) {
            const UnbanChoice choice = ChooseUnbanEntry(AskBanListing(moderator), ban.address);
            pacing.afterSend();
            if (!choice.entry) {
                needsAttention(ban, choice.refusal);
                continue;
            }
            const Text number = IntToText(*choice.entry);
            // The choice is the one entry holding the address.
            const Ipv4 address = *SoleAddressIn(ban.address);
            const UnbanConfirmation after = UnbanAndConfirm(
                moderator, {.number = *choice.entry, .address = address}, 1, false, &pacing);
            if (!after.readable) {
                needsAttention(ban, WithArg(Tr("Moderation",
                                               "po sv unban %1 nie udało się "
                                               "odczytać listy banów."),
                                            number));
            } else if (!after.confirmed) {
                needsAttention(ban, WithArg(Tr("Moderation",
                                               "po sv unban %1 adres nadal jest na liście banów."),
                                            number));
            } else {
                moderator.log->setBanState(ban.id, reg::BanState::Lifted, moderator.now(),
                                           reg::kLiftedExpired);
                moderator.sink.line(
                    WithArgs(Tr("Moderation", "Ban gracza %1 (%2) wygasł i został zdjęty."),
                             {ban.nick, address.text()}));
            }
        }
    } catch (const Failure& failure) {
        moderator.sink.line(WithArg(Tr("Moderation", "Nie udało się zdjąć wygasłych banów: %1"),
                                    failure.message()));
    }
}
