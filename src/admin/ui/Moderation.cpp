#include "admin/ui/Moderation.h"

#include "admin/AddressLookup.h"
#include "admin/AdminReplies.h"
#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Translation.h"
#include "channel/ServerChannel.h"
#include "register/SystemUser.h"
#include "status/PlayerColumns.h"
#include "status/StatusReply.h"
#include "ui/Controls.h"
#include "ui/StringGrid.h"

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

void Record(const ModerationContext& context, reg::ActionKind kind, const Text& command,
            const std::vector<Text>& replies, const Text& reason = Text()) {
    if (context.log != nullptr) {
        context.log->recordAction({.at = context.now(),
                                   .kind = kind,
                                   .command = command,
                                   .reply = Joined(replies),
                                   .reason = reason});
    }
}

// Sends a command and reads its replies until silence; with `shown` each
// reply goes to the memo as a typed command's does.
std::vector<Text> Exchange(const ModerationContext& context, const Text& command, bool shown) {
    context.channel.send(CommandDatagram(command));
    std::vector<Text> replies;
    ReadReplies(context.channel, [&](const Text& content) {
        if (shown) {
            context.adminOutput.appendLine(content);
        }
        replies.push_back(content);
    });
    return replies;
}

// The server's status asked afresh, and the number checked against it: the
// grids may be a poll old, and numbers move when players leave and join.
// The grids are not redrawn; the next poll does that.
bool NumberStillHeld(const ModerationContext& context, const ModeratedPlayer& player) {
    context.channel.send(kStatusQuery);
    const Text reply = context.channel.receive();
    if (!IsStatusAnswer(reply)) {
        context.adminOutput.appendLine(
            Tr("Moderation", "Serwer nie podał swojego stanu; nic nie wysłano."));
        return false;
    }
    PlayerTable fresh{};
    std::vector<Text> elements;
    int listed = 0;
    try {
        listed = ListedSlots(DecodeStatusReply(reply, elements, fresh));
    } catch (const Failure&) {
        context.adminOutput.appendLine(
            Tr("Moderation", "Nie udało się odczytać stanu serwera; nic nie wysłano."));
        return false;
    }
    if (!NumberStillBelongsTo(fresh, listed, player.number, player.nick)) {
        context.adminOutput.appendLine(
            WithArgs(Tr("Moderation", "Gracz %1 nie ma już numeru %2; nic nie wysłano."),
                     {player.nick, IntToText(player.number)}));
        return false;
    }
    return true;
}

// Logged in, aimed, and the number still the player's.
bool ReadyFor(const ModerationContext& context, const ModeratedPlayer& player) {
    if (!context.loggedIn) {
        context.adminOutput.appendLine(Tr("Moderation", "Niezalogowany; nic nie wysłano."));
        return false;
    }
    if (!AimChannelOrTellUser(context.channel, context.target)) {
        return false;
    }
    return NumberStillHeld(context, player);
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

reg::RegisterServer RegisterServerOf(const ServerTarget& target, const Text& name) {
    std::int32_t port = 0;
    if (!TryTextToInt(target.port.text(), port) || port < 0 || port > 65535) {
        port = 0;
    }
    return {.host = target.address.text(), .port = static_cast<std::uint16_t>(port), .name = name};
}

std::optional<ModeratedPlayer> PlayerOnRow(const ui::StringGrid& grid, int row,
                                           const AddressTable& addressTable) {
    if (row < 1 || row >= grid.rowCount()) {
        return std::nullopt;
    }
    const Text& nick = grid.cell(PlayerColumn::Nick, row);
    std::int32_t number = 0;
    if (nick.empty() || !TryTextToInt(grid.cell(PlayerColumn::Id, row), number)) {
        return std::nullopt;
    }
    Text address = grid.cell(PlayerColumn::Address, row);
    if (address.empty()) {
        address = AddressForIdCell(addressTable, grid.cell(PlayerColumn::Id, row)).value_or(Text());
    }
    // The column shows the finger walk's whole line (" 7 10.0.0.7"); the
    // address alone is what a ban is made and found by.
    if (const auto sole = SoleAddressIn(address)) {
        address = sole->text();
    }
    return ModeratedPlayer{.nick = nick,
                           .number = number,
                           .team = grid.cell(PlayerColumn::Team, row),
                           .address = address};
}

void KickPlayer(const ModerationContext& context, const ModeratedPlayer& player) {
    const std::optional<KickRequest> request = ModerationBoxes::current().askKick(player);
    if (!request) {
        return;
    }
    if (!ReadyFor(context, player)) {
        return;
    }
    const Text command = NumberCommand("sv kick", player.number);
    Record(context, reg::ActionKind::Kick, command, Exchange(context, command, true),
           request->reason);
}

void BanPlayer(const ModerationContext& context, const ModeratedPlayer& player) {
    const std::optional<BanRequest> request = ModerationBoxes::current().askBan(player);
    if (!request) {
        return;
    }
    if (!ReadyFor(context, player)) {
        return;
    }
    const Text command = NumberCommand("sv ban", player.number);
    Record(context, reg::ActionKind::Ban, command, Exchange(context, command, true),
           request->reason);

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
        const BanListing listing = AskBanListing(context);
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
            context.adminOutput.appendLine(
                WithArg(Tr("Moderation", "Adres %1 jest na liście banów."), address->text()));
        }
    }
    if (!unconfirmed.empty()) {
        context.adminOutput.appendLine(unconfirmed);
    }
    if (context.log == nullptr) {
        return;
    }
    const reg::WallTime at = context.now();
    const std::int64_t id =
        context.log->addBan({.at = at,
                             .address = address ? address->text() : player.address,
                             .nick = player.nick,
                             .playerNumber = player.number,
                             .reason = request->reason,
                             .who = reg::SystemUserName(),
                             .limit = request->limit});
    if (!unconfirmed.empty()) {
        context.log->setBanState(id, reg::BanState::Unconfirmed, at, unconfirmed);
    }
}

BanListing AskBanListing(const ModerationContext& context) {
    const Text command = "sv listban";
    const std::vector<Text> replies = Exchange(context, command, false);
    Record(context, reg::ActionKind::ListBan, command, replies);
    return ParseBanListing(replies);
}

BanListing ReadBanListing(const ModerationContext& context) {
    if (!context.loggedIn || !AimChannelOrTellUser(context.channel, context.target)) {
        return {};
    }
    return AskBanListing(context);
}

UnbanOutcome UnbanEntry(const ModerationContext& context, const BanEntry& shown) {
    UnbanOutcome outcome;
    const auto tell = [&](const Text& message) {
        outcome.message = message;
        context.adminOutput.appendLine(message);
    };
    if (!context.loggedIn) {
        tell(Tr("Moderation", "Niezalogowany; nic nie wysłano."));
        return outcome;
    }
    if (!AimChannelOrTellUser(context.channel, context.target)) {
        outcome.message = ConnectionErrorMessage();
        return outcome;
    }
    const Text number = IntToText(shown.number);
    const Text address = shown.address.text();
    outcome.listing = AskBanListing(context);
    if (!StillListedAsShown(outcome.listing, shown)) {
        tell(WithArgs(Tr("Moderation",
                         "Lista banów zmieniła się: pod numerem %1 nie ma już "
                         "adresu %2; nic nie wysłano."),
                      {number, address}));
        return outcome;
    }
    const int before = outcome.listing.countOf(shown.address);
    const Text command = NumberCommand("sv unban", shown.number);
    Record(context, reg::ActionKind::Unban, command, Exchange(context, command, true));
    outcome.sent = true;

    outcome.listing = AskBanListing(context);
    if (!outcome.listing.readable()) {
        tell(WithArg(Tr("Moderation", "Nie udało się odczytać listy banów po sv unban %1."),
                     number));
        return outcome;
    }
    const int after = outcome.listing.countOf(shown.address);
    if (after >= before) {
        tell(WithArgs(Tr("Moderation", "Po sv unban %1 adres %2 nadal jest na liście banów."),
                      {number, address}));
        return outcome;
    }
    outcome.confirmed = true;
    tell(WithArg(Tr("Moderation", "Adres %1 zdjęty z listy banów."), address));
    if (after == 0 && context.log != nullptr) {
        const reg::WallTime at = context.now();
        for (const reg::BanRecord& ban : context.log->bans()) {
            if (ban.state != reg::BanState::Lifted && SoleAddressIn(ban.address) == shown.address) {
                context.log->setBanState(ban.id, reg::BanState::Lifted, at,
                                         Tr("Moderation", "zdjęty ręcznie"));
            }
        }
    }
    return outcome;
}

void LiftExpiredBans(const ModerationContext& context, bool retryMarked,
                     const std::function<void(const Text& message)>& notify) {
    if (!context.loggedIn || context.log == nullptr) {
        return;
    }
    std::vector<reg::BanRecord> due;
    for (reg::BanRecord& ban : context.log->bansDue(context.now())) {
        if (retryMarked || ban.state != reg::BanState::NeedsAttention) {
            due.push_back(std::move(ban));
        }
    }
    if (due.empty()) {
        return;
    }
    const auto needsAttention = [&](const reg::BanRecord& ban, const Text& why) {
        context.log->setBanState(ban.id, reg::BanState::NeedsAttention, context.now(), why);
        const Text message =
            WithArgs(Tr("Moderation", "Ban gracza %1 (%2) wygasł, ale go nie zdjęto: %3"),
                     {ban.nick, ban.address, why});
        context.adminOutput.appendLine(message);
        if (notify) {
            notify(message);
        }
    };
    // A channel that fails ends the round; the bans stay due and the next
    // round tries them again.
    try {
        AimChannel(context.channel, context.target);
        CommandPacing pacing;
        for (const reg::BanRecord& ban : due) {
            const UnbanChoice choice = ChooseUnbanEntry(AskBanListing(context), ban.address);
            pacing.afterSend();
            if (!choice.entry) {
                needsAttention(ban, choice.refusal);
                continue;
            }
            const Text number = IntToText(*choice.entry);
            const Text command = NumberCommand("sv unban", *choice.entry);
            Record(context, reg::ActionKind::Unban, command, Exchange(context, command, false));
            pacing.afterSend();
            const BanListing after = AskBanListing(context);
            pacing.afterSend();
            const Ipv4 address = *SoleAddressIn(ban.address);
            if (!after.readable()) {
                needsAttention(ban, WithArg(Tr("Moderation",
                                               "po sv unban %1 nie udało się "
                                               "odczytać listy banów."),
                                            number));
            } else if (after.countOf(address) > 0) {
                needsAttention(ban, WithArg(Tr("Moderation",
                                               "po sv unban %1 adres nadal jest na liście banów."),
                                            number));
            } else {
                context.log->setBanState(ban.id, reg::BanState::Lifted, context.now(),
                                         Tr("Moderation", "wygasł"));
                context.adminOutput.appendLine(
                    WithArgs(Tr("Moderation", "Ban gracza %1 (%2) wygasł i został zdjęty."),
                             {ban.nick, address.text()}));
            }
        }
    } catch (const Failure& failure) {
        context.adminOutput.appendLine(WithArg(
            Tr("Moderation", "Nie udało się zdjąć wygasłych banów: %1"), failure.message()));
    }
}
