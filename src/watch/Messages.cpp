/*
 * Turns a server's watch state, events and administration reports into text, and that text into
 * JSON bodies and Delivery values for Discord. Text from servers and lists stays in Windows-1250
 * while it is cut, cleaned and escaped, and becomes UTF-8 only on entering the JSON. TextOfEvent
 * and TextOfReport give plain sentences without markdown escapes; DiscordAlert and DiscordCard add
 * those for Discord alone. DiscordMessageId reads the answer to a posted card, and the id it
 * returns is what DiscordCardDelivery needs to build an edit. The functions share no mutable
 * state, so their order matters only through the values handed on.
 */
#include "watch/Messages.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <string_view>

#include "base/IntegerText.h"
#include "base/Strings.h"
#include "base/Translation.h"
#include "base/UtcTime.h"
#include "program/Printable.h"

namespace {

// Map and time left are a few characters; a server sending more is cut.
constexpr std::size_t kShortFieldLimit = 256;
// The tray cuts nicks so in its notices too.
constexpr std::size_t kNickLimit = kNickLengthNamed;

// Text holds Windows-1250 bytes, so it must be converted here; the overload below takes a string
// that is UTF-8 already. Sending code page bytes through that one would garble Polish letters.
QString Json(const Text& text) {
    return QString::fromStdString(cp1250::ToUtf8(text));
}

QString Json(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string Bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// In Windows-1250 a byte is a character, as Discord counts them once the
// text is UTF-8 (every character of the code page is one code point).
Text Cut(const Text& text, std::size_t limit) {
    // The limit must be at least 1, since one character is kept for the ellipsis. With a limit of
    // 256, a text of 256 characters passes whole, and one of 300 becomes its first 255 and "…",
    // 256 again.
    if (text.size() <= limit) {
        return text;
    }
    Text cut = text.substr(0, limit - 1);
    cut += PL("…");
    return cut;
}

// What came from a server or a list, as plain text in Discord's markdown:
// control characters become blanks (Printable), and every character
// markdown would act on is escaped, so that a nick shows as it is and
// cannot make a link or a heading.
Text Markdown(const Text& text) {
    // ":" is left alone: a webhook's text gets no emoji from ":name:".
    static const std::string kActive = "\\*_~`|>[]#-<@";
    // The result can be up to twice as long as the input, so a limit checked before this call need
    // not hold after it. The backslash is in the list too: otherwise a backslash in a nick would
    // pair with the one added here and leave the next character active.
    Text escaped;
    for (const char c : Printable(text)) {
        if (kActive.find(c) != std::string::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// A server listed without a name goes by Describe's text, so titles and sentences have something
// to show.
Text ListedName(const ServerAddress& server) {
    return server.name.empty() ? Describe(server) : server.name;
}

// The name as the sentences put it after their own word for a server
// ("Serwer %1 ...", "Do serwera %1 ..."): a list's name that starts with
// that word, in Polish or in English ("Serwer Alfa", "SERVER 2"), goes in
// without it, so that no sentence says "Serwer Serwer Alfa". A name that is
// only the word stays whole.
Text NameInSentence(const Text& name) {
    // The comparison ignores case and needs a blank right after the word: "Serwer Alfa" gives
    // "Alfa", while "Serwerownia" stays whole. One word at most is removed, as the first match
    // returns.
    const std::string& bytes = name.bytes();
    for (const std::string_view word : {std::string_view("serwer"), std::string_view("server")}) {
        if (bytes.size() > word.size() + 1 && bytes[word.size()] == ' ' &&
            EqualsIgnoringAsciiCase(std::string_view(bytes).substr(0, word.size()), word)) {
            // Skips a run of blanks, so "Serwer   Alfa" gives "Alfa" as well. When nothing but
            // blanks follows, there is no such position and the whole name is kept.
            const std::size_t rest = bytes.find_first_not_of(' ', word.size());
            if (rest != std::string::npos) {
                return Text::FromBytes(bytes.substr(rest));
            }
        }
    }
    return name;
}

// A while, as a sentence says it: "40 s", "12 min", "3 h 5 min".
Text Duration(std::chrono::seconds span) {
    // A negative span counts as zero. Units are rounded down: 59 s stays "59 s", 719 s gives "11
    // min", and 3900 s gives "1 h 5 min" (3900 / 3600 = 1, then 300 / 60 = 5).
    const std::int64_t seconds = std::max<std::int64_t>(span.count(), 0);
    if (seconds < 60) {
        return WithArg(Tr("Watch", "%1 s"), IntToText(seconds));
    }
    if (seconds < 3600) {
        return WithArg(Tr("Watch", "%1 min"), IntToText(seconds / 60));
    }
    return WithArgs(Tr("Watch", "%1 h %2 min"),
                    {IntToText(seconds / 3600), IntToText(seconds % 3600 / 60)});
}

int Colour(WatchShown shown) {
    switch (shown) {
        case WatchShown::Answering:
            return kCardAnswering;
        case WatchShown::NotAnswering:
            return kCardNotAnswering;
        case WatchShown::Down:
            return kCardDown;
        case WatchShown::Waiting:
        case WatchShown::Paused:
            return kCardWaiting;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new state is left out.
    return kCardWaiting;
}

QJsonObject Field(const Text& name, const Text& value, bool inlined) {
    return {{QStringLiteral("name"), Json(name)},
            {QStringLiteral("value"), Json(value)},
            {QStringLiteral("inline"), inlined}};
}

// One team's nicks, a line each, as many as fit the field with the count
// of the rest after them.
Text TeamNicks(const std::vector<Text>& nicks) {
    // An empty team still gets a dash, because Discord refuses a field whose value is empty.
    if (nicks.empty()) {
        return PL("—");
    }
    std::vector<Text> lines;
    lines.reserve(nicks.size());
    for (const Text& nick : nicks) {
        // Cut before escaping, so the limit counts the nick's own characters and the cut cannot
        // part a backslash from the character it escapes.
        lines.push_back(Markdown(Cut(nick, kNickLimit)));
    }
    Text value;
    // A nick is accepted only if the lines so far, the nick and the note about those after it fit
    // together. That is what lets the next round stop: the text kept then already had room for the
    // very same note.
    for (std::size_t shown = 0; shown < lines.size(); ++shown) {
        const Text longer = value.empty() ? lines[shown] : value + "\n" + lines[shown];
        const std::size_t rest = lines.size() - shown - 1;
        const Text more = rest == 0 ? Text()
                                    : "\n" + WithArg(Tr("Watch", "… i jeszcze %1"),
                                                     IntToText(static_cast<std::int64_t>(rest)));
        if (longer.size() + more.size() > kDiscordFieldValueLimit) {
            // The nick that did not fit is counted among the rest. Of 30 nicks with 20 accepted,
            // shown is 20 and the note says 10. If even the first does not fit, the note stands
            // alone with the full count.
            return (value.empty() ? Text() : value + "\n") +
                   WithArg(Tr("Watch", "… i jeszcze %1"),
                           IntToText(static_cast<std::int64_t>(lines.size() - shown)));
        }
        value = longer;
    }
    return value;
}

// The team's text must match exactly; a player whose team is neither of the two the card asks for
// is listed under neither.
std::vector<Text> NicksOfTeam(const std::vector<PlayerSlot>& players, const char* team) {
    std::vector<Text> nicks;
    for (const PlayerSlot& player : players) {
        if (player.team == team) {
            nicks.push_back(player.nick);
        }
    }
    return nicks;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). "…" is three bytes and
// counts once; QString's own size would count a character outside the basic plane twice.
std::size_t Characters(const QString& text) {
    std::size_t count = 0;
    for (const char c : text.toStdString()) {
        count += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

std::string DiscordCard(const ServerFacts& facts) {
    const WatchedServer& state = facts.state;
    QJsonObject embed{
        {QStringLiteral("title"),
         Json(Cut(Markdown(ListedName(facts.server)), kDiscordTitleLimit))},
        {QStringLiteral("color"), Colour(state.shown)},
    };
    Text description = WatchStateText(state.shown, 0);
    QJsonArray fields;
    // A server that is down shows no map or players, even though its last status is still held.
    // One that has merely stopped answering keeps showing them.
    if (state.lastStatus && state.shown != WatchShown::Down) {
        const ServerStatus& status = *state.lastStatus;
        // Escaped first and cut afterwards, so the added backslashes count towards the limit.
        description += "\n" + Cut(Markdown(status.reportedName), kShortFieldLimit);
        fields.append(
            Field(Tr("Watch", "Mapa"), Cut(Markdown(status.mapName), kShortFieldLimit), true));
        fields.append(Field(Tr("Watch", "Gracze"),
                            IntToText(status.playerCount) + "/" + IntToText(status.maxPlayers),
                            true));
        fields.append(Field(Tr("Watch", "Pozostały czas"),
                            Cut(Markdown(status.timeOnMap), kShortFieldLimit), true));
        for (const char* team : {"IGI", "Consp"}) {
            const std::vector<Text> nicks = NicksOfTeam(state.players, team);
            // The count in the field's name is of the whole team, including nicks that TeamNicks
            // leaves out for want of room.
            fields.append(
                Field(Text(team) + " (" + IntToText(static_cast<std::int64_t>(nicks.size())) + ")",
                      TeamNicks(nicks), true));
        }
    }
    // QJsonObject takes a copy of what is inserted, so the description and the fields must be
    // complete by now.
    embed.insert(QStringLiteral("description"), Json(description));
    embed.insert(QStringLiteral("fields"), fields);
    // Footer and timestamp go in together or not at all. The time is worked back from the age of
    // the answer: 30 s before a now of 12:00:30 gives 12:00:00.
    if (facts.sinceAnswer) {
        embed.insert(
            QStringLiteral("footer"),
            QJsonObject{{QStringLiteral("text"), Json(Tr("Watch", "Ostatnia odpowiedź"))}});
        embed.insert(QStringLiteral("timestamp"),
                     Json(UtcTimeText(facts.now - *facts.sinceAnswer, UtcForm::Seconds)));
    }
    return Bytes({
        {QStringLiteral("embeds"), QJsonArray{embed}},
        {QStringLiteral("allowed_mentions"), QJsonObject{{QStringLiteral("parse"), QJsonArray{}}}},
    });
}

// Parts missing from the card, such as the footer before a first answer, read as empty strings and
// add nothing.
std::size_t DiscordEmbedLength(const std::string& card) {
    const QJsonObject embed = QJsonDocument::fromJson(QByteArray::fromStdString(card))
                                  .object()[QStringLiteral("embeds")]
                                  .toArray()
                                  .first()
                                  .toObject();
    std::size_t length =
        Characters(embed[QStringLiteral("title")].toString()) +
        Characters(embed[QStringLiteral("description")].toString()) +
        Characters(embed[QStringLiteral("footer")].toObject()[QStringLiteral("text")].toString());
    for (const QJsonValue& field : embed[QStringLiteral("fields")].toArray()) {
        length += Characters(field[QStringLiteral("name")].toString()) +
                  Characters(field[QStringLiteral("value")].toString());
    }
    return length;
}

EventText TextOfEvent(const WatchEvent& event, const ServerFacts& facts) {
    const Text name = NameInSentence(ListedName(facts.server));
    // Passes the kind separately from the event, so that Watched can borrow the words for Joined.
    const auto tray = [&](WatchEventKind kind, const std::vector<Text>& nicks) {
        const NotificationTexts texts = NotificationText({.kind = kind, .nicks = nicks}, name);
        return EventText{.title = texts.title, .body = texts.body};
    };
    switch (event.kind) {
        case WatchEventKind::Down:
            return tray(WatchEventKind::Down, {});
        case WatchEventKind::Back: {
            EventText text = tray(WatchEventKind::Back, {});
            // Without a known length of the outage, the tray's own sentence stays.
            if (event.downFor) {
                text.body = WithArgs(Tr("Watch", "Serwer %1 znów odpowiada, po %2 bez odpowiedzi."),
                                     {Printable(name), Duration(*event.downFor)});
            }
            return text;
        }
        case WatchEventKind::Joined:
            return tray(WatchEventKind::Joined, event.nicks);
        case WatchEventKind::Watched: {
            // The sentence is the tray's join notice for just these nicks.
            EventText text = tray(WatchEventKind::Joined, event.nicks);
            text.title = event.nicks.size() == 1 ? Tr("Watch", "Gracz z listy obserwowanych")
                                                 : Tr("Watch", "Gracze z listy obserwowanych");
            return text;
        }
        case WatchEventKind::Full: {
            // Avoids reading an empty optional: with no status held, the sentence shows the
            // numbers of a default ServerStatus.
            const ServerStatus status = facts.state.lastStatus.value_or(ServerStatus{});
            return {.title = Tr("Watch", "Serwer pełny"),
                    .body = WithArgs(Tr("Watch", "Serwer %1 jest pełny: %2/%3."),
                                     {Printable(name), IntToText(status.playerCount),
                                      IntToText(status.maxPlayers)})};
        }
        case WatchEventKind::Empty:
            return {.title = Tr("Watch", "Serwer pusty"),
                    .body = WithArgs(Tr("Watch", "Na serwerze %1 nikt nie gra od %2 min."),
                                     {Printable(name), IntToText(event.minutes)})};
    }
    // Only a kind outside the enumeration gets here, and yields an empty title and body.
    return {};
}

EventText TextOfReport(const AdminReport& report, const ServerFacts& facts) {
    // Name and nick are cleaned once for all the cases below. The other server's name and the
    // reasons are cleaned where they are used.
    const Text name = Printable(NameInSentence(ListedName(facts.server)));
    const Text nick = Printable(Cut(report.nick, kNickLimit));
    switch (report.kind) {
        case AdminReportKind::BanLifted:
            return {.title = Tr("Watch", "Ban zdjęty"),
                    .body = WithArgs(Tr("Watch",
                                        "Na serwerze %1 zdjęto ban gracza %2 (%3): "
                                        "minął jego czas."),
                                     {name, nick, report.address})};
        case AdminReportKind::BanCarried:
            // The arguments follow the placeholders' numbers, not their place in the sentence,
            // which here begins with %2.
            return {.title = Tr("Watch", "Ban przeniesiony"),
                    .body = WithArgs(Tr("Watch",
                                        "Gracz %2 (%3) dostał bana na serwerze %1, "
                                        "bo ma bana na serwerze %4."),
                                     {name, nick, report.address,
                                      Printable(NameInSentence(report.fromServer))})};
        case AdminReportKind::CarriedBanLifted:
            return {.title = Tr("Watch", "Ban zdjęty"),
                    .body = WithArgs(Tr("Watch",
                                        "Na serwerze %1 zdjęto ban gracza %2 (%3) razem "
                                        "z banem z serwera %4, który przenosił."),
                                     {name, nick, report.address,
                                      Printable(NameInSentence(report.fromServer))})};
        case AdminReportKind::NeedsAdministrator:
            return {.title = Tr("Watch", "Potrzebny administrator"),
                    .body = WithArgs(Tr("Watch", "Serwer %1: %2"), {name, Printable(report.why)})};
        case AdminReportKind::PasswordRefused:
            return {.title = Tr("Watch", "Hasło odrzucone"),
                    .body = WithArg(Tr("Watch",
                                       "Serwer %1 nie przyjął hasła z pliku haseł: "
                                       "zorbalin-watch nie jest tam zalogowany i próbuje "
                                       "co minutę."),
                                    name)};
        case AdminReportKind::ConsoleDropping:
            return {.title = Tr("Watch", "Konsola wylogowuje"),
                    .body = WithArgs(Tr("Watch",
                                        "Konsola serwera %1 wylogowała zorbalin-watch "
                                        "%2 razy w ciągu godziny; część poleceń mogła "
                                        "przepaść."),
                                     {name, IntToText(report.relogins)})};
        case AdminReportKind::RuleTold:
            return {.title = WithArg(Tr("Watch", "Reguła %1"), Printable(report.rule)),
                    .body = WithArgs(Tr("Watch", "Serwer %1: %2"), {name, Printable(report.why)})};
    }
    return {};
}

EventText TestText() {
    return {.title = Tr("Watch", "Wiadomość próbna"),
            .body = Tr("Watch", "zorbalin-watch będzie tu mówić, co robią twoje serwery.")};
}

// Title and body are escaped before the bold marks and the newline are added. Done the other way
// round, the marks would show as asterisks and the newline would become a blank.
std::string DiscordAlert(const EventText& text) {
    return Bytes({
        {QStringLiteral("content"),
         Json("**" + Markdown(text.title) + "**\n" + Markdown(text.body))},
        {QStringLiteral("allowed_mentions"), QJsonObject{{QStringLiteral("parse"), QJsonArray{}}}},
    });
}

Delivery DiscordCardDelivery(std::size_t server, CardAction action,
                             const std::optional<std::string>& messageId, std::string card) {
    // An edit without a known message id falls back to posting a new card. The id is read only
    // when this is true, so the optional is never read while empty.
    const bool edit = action == CardAction::Edit && messageId;
    return {.kind = Delivery::Kind::Card,
            .server = server,
            .method = edit ? "PATCH" : "POST",
            .urlSuffix = edit ? "/messages/" + *messageId : "?wait=true",
            .headers = {{"Content-Type", "application/json"}},
            .body = std::move(card)};
}

// The server number is 0 in every alert, so it does not tell which server the alert is about.
Delivery AlertDelivery(OutgoingRequest request) {
    return {.kind = Delivery::Kind::Alert,
            .server = 0,
            .method = std::move(request.method),
            .urlSuffix = {},
            .headers = std::move(request.headers),
            .body = std::move(request.body)};
}

namespace {

// An answer that is not JSON, or not a JSON object, gives an empty object. The readers below then
// find no key and return nothing, with no error path of their own.
QJsonObject AnswerObject(const std::string& answer) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
}

}  // namespace

// The id must be a JSON string; a number is refused.
std::optional<std::string> DiscordMessageId(const std::string& answer) {
    const QJsonValue id = AnswerObject(answer)[QStringLiteral("id")];
    if (!id.isString() || id.toString().isEmpty()) {
        return std::nullopt;
    }
    const std::string text = id.toString().toStdString();
    // The id becomes part of an edit's URL path, so digits alone are let through: a "/" or "?" in
    // it would change which address is called.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return text;
}

// Fractions are kept, and 0 is a valid answer distinct from nothing. A negative number, or a
// number sent as a string, gives nothing.
std::optional<double> DiscordRetryAfter(const std::string& answer) {
    const QJsonValue seconds = AnswerObject(answer)[QStringLiteral("retry_after")];
    if (!seconds.isDouble() || seconds.toDouble() < 0) {
        return std::nullopt;
    }
    return seconds.toDouble();
}
