// What zorbalin-watch would send, byte for byte: the Discord status card
// within Discord's limits, the alerts' words (the tray's where they say the
// same), the ntfy request and the signed generic webhook.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "watch/Messages.h"

namespace {

using namespace std::chrono_literals;

QJsonObject Object(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

QJsonObject Embed(const std::string& card) {
    return Object(card)[QStringLiteral("embeds")].toArray().first().toObject();
}

std::string Utf8(const QJsonValue& value) {
    return value.toString().toStdString();
}

PlayerSlot Player(const char* id, const Text& nick, const char* team) {
    return {.id = id, .nick = nick, .kills = "0", .deaths = "0", .ping = "50", .team = team};
}

WatchedServer Answering() {
    WatchedServer state;
    state.shown = WatchShown::Answering;
    ServerStatus status;
    status.reportedName = PL("Łódź [PL]");
    status.mapName = "Sandstorm";
    status.playerCount = 2;
    status.maxPlayers = 16;
    status.timeOnMap = "12:46";
    state.lastStatus = status;
    state.players = {Player("1", "*Zorba*_", "IGI"), Player("2", "@everyone", "Consp")};
    return state;
}

const ServerAddress kServer{.host = "10.0.0.7", .port = 26005, .name = PL("Serwer Łódź")};
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + 3h + 31min + 51s;

TEST(DiscordCard, ShowsTheServerAsItAnswersWithMentionsOffAndNicksAsTheyAre) {
    const WatchedServer state = Answering();
    const std::string card = DiscordCard({kServer, state, kNow, 42s});
    const QJsonObject embed = Embed(card);
    EXPECT_EQ(Utf8(embed[QStringLiteral("title")]), "Serwer Łódź");
    EXPECT_EQ(embed[QStringLiteral("color")].toInt(), kCardAnswering);
    EXPECT_EQ(Utf8(embed[QStringLiteral("description")]), "Serwer odpowiada\nŁódź \\[PL\\]");
    EXPECT_EQ(Utf8(embed[QStringLiteral("timestamp")]), "2026-12-15T03:31:09Z")
        << "the last answer's time, 42 s before now";
    const QJsonArray fields = embed[QStringLiteral("fields")].toArray();
    ASSERT_EQ(fields.size(), 5);
    const std::pair<const char*, const char*> expected[] = {
        {"Mapa", "Sandstorm"},         {"Gracze", "2/16"},           {"Pozostały czas", "12:46"},
        {"IGI (1)", "\\*Zorba\\*\\_"}, {"Consp (1)", "\\@everyone"},
    };
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(Utf8(fields[i][QStringLiteral("name")]), expected[i].first);
        EXPECT_EQ(Utf8(fields[i][QStringLiteral("value")]), expected[i].second)
            << "markdown escaped, so a nick shows as it is";
    }
    EXPECT_EQ(Object(card)[QStringLiteral("allowed_mentions")],
              QJsonObject({{QStringLiteral("parse"), QJsonArray()}}))
        << "a nick like @everyone pings nobody";
}

TEST(DiscordCard, EachStateHasItsColourAndWordAndADownCardNoStaleFields) {
    struct Case {
        WatchShown shown;
        int colour;
        const char* word;
        int fields;
        const char* why;
    };
    const Case cases[] = {
        {WatchShown::NotAnswering, kCardNotAnswering, "Serwer nie odpowiada", 5,
         "a few polls unanswered: the last answer still shown"},
        {WatchShown::Down, kCardDown, "Serwer przestał odpowiadać", 0,
         "down: the players are gone from view"},
        {WatchShown::Waiting, kCardWaiting, "Czekam na pierwszą odpowiedź", 5, "no answer yet"},
    };
    for (const Case& c : cases) {
        WatchedServer state = Answering();
        state.shown = c.shown;
        const QJsonObject embed = Embed(DiscordCard({kServer, state, kNow, std::nullopt}));
        EXPECT_EQ(embed[QStringLiteral("color")].toInt(), c.colour) << c.why;
        EXPECT_EQ(Utf8(embed[QStringLiteral("description")]).rfind(c.word, 0), 0u) << c.why;
        EXPECT_EQ(embed[QStringLiteral("fields")].toArray().size(), c.fields) << c.why;
        EXPECT_FALSE(embed.contains(QStringLiteral("timestamp"))) << "no answer time known";
    }
}

TEST(DiscordCard, AServerSendingTheMostStaysWithinDiscordsLimits) {
    WatchedServer state = Answering();
    state.lastStatus->reportedName = Text(3000, '#');
    state.lastStatus->mapName = Text(5000, 'M');
    state.lastStatus->timeOnMap = Text(5000, '9');
    state.players.clear();
    for (int i = 0; i < kPlayerSlots; ++i) {
        state.players.push_back(Player("1", Text(40, '*'), "IGI"));
    }
    const ServerAddress named{.host = "h", .port = 1, .name = Text(400, 'N')};
    const std::string card = DiscordCard({named, state, kNow, 1s});
    const QJsonObject embed = Embed(card);
    EXPECT_LE(embed[QStringLiteral("title")].toString().size(), qsizetype(kDiscordTitleLimit));
    EXPECT_TRUE(embed[QStringLiteral("title")].toString().endsWith(QStringLiteral("…")));
    for (const QJsonValue& field : embed[QStringLiteral("fields")].toArray()) {
        EXPECT_LE(field[QStringLiteral("value")].toString().size(),
                  qsizetype(kDiscordFieldValueLimit))
            << Utf8(field[QStringLiteral("name")]);
    }
    EXPECT_LE(DiscordEmbedLength(card), kDiscordEmbedLimit);
    const QStringList igi =
        embed[QStringLiteral("fields")].toArray()[3][QStringLiteral("value")].toString().split(
            QLatin1Char('\n'));
    ASSERT_GT(igi.size(), 2);
    EXPECT_TRUE(igi.first().endsWith(QStringLiteral("…"))) << "a long nick is cut";
    const QString more = igi.last();
    ASSERT_TRUE(more.startsWith(QStringLiteral("… i jeszcze "))) << more.toStdString();
    EXPECT_EQ(igi.size() - 1 + more.mid(12).toInt(), kPlayerSlots)
        << "the nicks shown and the count of the rest are every player";
}

TEST(EventText, TheTraysWordsWhereTheySayTheSameAndTheirOwnElse) {
    const WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, 1s};
    struct Case {
        WatchEvent event;
        const char* title;
        const char* body;
    };
    const Case cases[] = {
        {{.kind = WatchEventKind::Down},
         "Serwer nie odpowiada",
         "Serwer Serwer Łódź przestał odpowiadać."},
        {{.kind = WatchEventKind::Back},
         "Serwer znów odpowiada",
         "Serwer Serwer Łódź znów odpowiada."},
        {{.kind = WatchEventKind::Joined, .nicks = {"A", "B"}},
         "Nowi gracze",
         "Do serwera Serwer Łódź dołączyli: A, B."},
        {{.kind = WatchEventKind::Watched, .nicks = {"Zorba"}},
         "Gracz z listy obserwowanych",
         "Do serwera Serwer Łódź dołączył Zorba."},
        {{.kind = WatchEventKind::Full}, "Serwer pełny", "Serwer Serwer Łódź jest pełny: 2/16."},
        {{.kind = WatchEventKind::Empty, .minutes = 30},
         "Serwer pusty",
         "Na serwerze Serwer Łódź nikt nie gra od 30 min."},
    };
    for (const Case& c : cases) {
        const EventText text = TextOfEvent(c.event, facts);
        EXPECT_EQ(cp1250::ToUtf8(text.title), c.title) << EventName(c.event.kind);
        EXPECT_EQ(cp1250::ToUtf8(text.body), c.body) << EventName(c.event.kind);
    }
    const QJsonObject alert = Object(
        DiscordAlert(TextOfEvent({.kind = WatchEventKind::Watched, .nicks = {"@here"}}, facts)));
    EXPECT_EQ(Utf8(alert[QStringLiteral("content")]),
              "**Gracz z listy obserwowanych**\nDo serwera Serwer Łódź dołączył \\@here.");
    EXPECT_EQ(alert[QStringLiteral("allowed_mentions")],
              QJsonObject({{QStringLiteral("parse"), QJsonArray()}}));
}

std::string Header(const OutgoingRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) {
            return value;
        }
    }
    return "(none)";
}

TEST(NtfyRequest, UrgentForDownWithTheTitleEncodedForHttpAndTheTokenAsBearer) {
    struct Case {
        WatchEventKind kind;
        const char* priority;
        const char* tags;
    };
    const Case cases[] = {
        {WatchEventKind::Down, "urgent", "igi2,rotating_light"},
        {WatchEventKind::Back, "default", "igi2,white_check_mark"},
        {WatchEventKind::Watched, "high", "igi2,eyes"},
        {WatchEventKind::Empty, "default", "igi2,zzz"},
    };
    for (const Case& c : cases) {
        const OutgoingRequest request =
            NtfyRequest({.kind = c.kind}, {.title = "Title", .body = "Body"}, std::nullopt);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(Header(request, "Priority"), c.priority) << EventName(c.kind);
        EXPECT_EQ(Header(request, "Tags"), c.tags) << EventName(c.kind);
        EXPECT_EQ(Header(request, "Authorization"), "(none)");
    }
    const OutgoingRequest polish = NtfyRequest(
        {.kind = WatchEventKind::Full},
        {.title = PL("Serwer pełny"), .body = PL("Serwer jest pełny.")}, Secret("tk_abc"));
    const std::string title = Header(polish, "Title");
    ASSERT_EQ(title.rfind("=?UTF-8?B?", 0), 0u) << title;
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(title.substr(10, title.size() - 12)))
                  .toStdString(),
              "Serwer pełny")
        << "RFC 2047: an HTTP header carries no UTF-8 of its own";
    EXPECT_EQ(polish.body, "Serwer jest pełny.");
    EXPECT_EQ(Header(polish, "Authorization"), "Bearer tk_abc");
}

TEST(WebhookRequest, ADocumentedBodySignedWithHmacSha256OfItsBytes) {
    // RFC 4231, test case 2.
    EXPECT_EQ(WebhookSignature("what do ya want for nothing?", Secret("Jefe")),
              "sha256=5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, 1s};
    const WatchEvent event{.kind = WatchEventKind::Watched, .nicks = {"*Zorba*_"}};
    const OutgoingRequest signed_ =
        WebhookRequest(event, TextOfEvent(event, facts), facts, Secret("shared"));
    EXPECT_EQ(Header(signed_, "Content-Type"), "application/json");
    EXPECT_EQ(Header(signed_, "X-Zorbalin-Signature"),
              WebhookSignature(signed_.body, Secret("shared")));
    EXPECT_EQ(signed_.body.find("shared"), std::string::npos) << "the secret is never sent";
    const QJsonObject body = Object(signed_.body);
    EXPECT_EQ(Utf8(body[QStringLiteral("event")]), "watched");
    EXPECT_EQ(Utf8(body[QStringLiteral("time")]), "2026-12-15T03:31:51Z");
    EXPECT_EQ(Utf8(body[QStringLiteral("server")][QStringLiteral("name")]), "Serwer Łódź");
    EXPECT_EQ(body[QStringLiteral("server")][QStringLiteral("port")].toInt(), 26005);
    EXPECT_EQ(Utf8(body[QStringLiteral("state")]), "up");
    EXPECT_EQ(Utf8(body[QStringLiteral("nicks")].toArray().first()), "*Zorba*_")
        << "JSON carries the nick as it is";
    EXPECT_EQ(body[QStringLiteral("status")][QStringLiteral("maxPlayers")].toInt(), 16);
    EXPECT_EQ(body[QStringLiteral("players")].toArray().size(), 2);
    EXPECT_TRUE(body[QStringLiteral("problem")].isNull());

    const OutgoingRequest unsigned_ = WebhookRequest(event, TextOfEvent(event, facts), facts, {});
    EXPECT_EQ(Header(unsigned_, "X-Zorbalin-Signature"), "(none)");
}

TEST(DiscordCardDelivery, PostedWaitingForItsIdThenPatchedInPlace) {
    const Delivery post = DiscordCardDelivery(3, CardAction::Post, std::nullopt, "{}");
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.urlSuffix, "?wait=true");
    EXPECT_EQ(post.server, 3u);
    EXPECT_EQ(post.kind, Delivery::Kind::Card);
    const Delivery edit = DiscordCardDelivery(3, CardAction::Edit, "1187", "{}");
    EXPECT_EQ(edit.method, "PATCH");
    EXPECT_EQ(edit.urlSuffix, "/messages/1187");

    // Discord's message, cut down: the author's id must not be taken for it.
    EXPECT_EQ(DiscordMessageId(R"({"type":0,"author":{"id":"42"},"id":"1187","content":""})"),
              "1187");
    EXPECT_EQ(DiscordMessageId(R"({"message":"Unknown Webhook","code":10015})"), std::nullopt);
    EXPECT_EQ(DiscordMessageId("not json"), std::nullopt);
    EXPECT_EQ(
        DiscordRetryAfter(
            R"({"message":"You are being rate limited.","retry_after":0.372,"global":false})"),
        0.372);
    EXPECT_EQ(DiscordRetryAfter("{}"), std::nullopt);
}

}  // namespace
