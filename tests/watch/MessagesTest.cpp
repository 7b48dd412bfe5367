// What zorbalin-watch would send, byte for byte: the Discord status card
// within Discord's limits, and the alerts' words (the tray's where they say
// the same).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "watch/EventLog.h"
#include "watch/MessageFixture.h"
#include "watch/Messages.h"

namespace {

using namespace std::chrono_literals;

// Builds cards, alerts and deliveries from hand-made states and compares the finished text or JSON
// with what Discord or the tray would get. Most tests start from Answering(), two players on a
// server whose list name differs from the name it reports, with kNow as a fixed clock, so every
// expected string can be written out. A state is wrapped with its server, the time and the age of
// the last answer, then given to DiscordCard, TextOfEvent or TextOfReport. Event and report texts
// are Windows-1250 and go through cp1250::ToUtf8 before comparing; cards are parsed again and read
// through Embed.
QJsonObject Embed(const std::string& card) {
    return Object(card)[QStringLiteral("embeds")].toArray().first().toObject();
}

TEST(DiscordCard, ShowsTheServerAsItAnswersWithMentionsOffAndNicksAsTheyAre) {
    const WatchedServer state = Answering();
    // The last argument is the age of the last answer, not a moment: kNow is 03:31:51, and 42 s
    // less gives the 03:31:09 expected as the timestamp.
    const std::string card = DiscordCard({kServer, state, kNow, 42s});
    const QJsonObject embed = Embed(card);
    EXPECT_EQ(Utf8(embed[QStringLiteral("title")]), "Serwer Łódź");
    EXPECT_EQ(embed[QStringLiteral("color")].toInt(), kCardAnswering);
    // The title is the list's name for the server, while the name the server itself reports goes
    // on the second line here, its brackets escaped because they could open a markdown link.
    EXPECT_EQ(Utf8(embed[QStringLiteral("description")]), "Serwer odpowiada\nŁódź \\[PL\\]");
    EXPECT_EQ(Utf8(embed[QStringLiteral("timestamp")]), "2026-12-15T03:31:09Z")
        << "the last answer's time, 42 s before now";
    const QJsonArray fields = embed[QStringLiteral("fields")].toArray();
    // Has to stop the test on a mismatch: the loop below runs to fields.size() and indexes
    // expected, which has five entries, so a sixth field would be read past its end.
    ASSERT_EQ(fields.size(), 5);
    // Three facts about the server come first, then a field for each team with its player count in
    // the name. The order matters, as the limits test below finds the first team at index 3.
    const std::pair<const char*, const char*> expected[] = {
        {"Mapa", "Sandstorm"},         {"Gracze", "2/16"},           {"Pozostały czas", "12:46"},
        {"IGI (1)", "\\*Zorba\\*\\_"}, {"Consp (1)", "\\@everyone"},
    };
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(Utf8(fields[i][QStringLiteral("name")]), expected[i].first);
        EXPECT_EQ(Utf8(fields[i][QStringLiteral("value")]), expected[i].second)
            << "markdown escaped, so a nick shows as it is";
    }
    // Discord reads this key beside the embeds, not inside one, so it is looked up in the whole
    // card. An empty parse list tells Discord to turn no text of the message into a ping, whatever
    // the escaping of nicks does.
    EXPECT_EQ(Object(card)[QStringLiteral("allowed_mentions")],
              QJsonObject({{QStringLiteral("parse"), QJsonArray()}}))
        << "a nick like @everyone pings nobody";
}

// Each case changes nothing but shown: the state keeps its status and two players. The Down card
// therefore has no fields because of the state shown, not for want of data, and the Waiting card
// still has five.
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
        // With no age for the last answer there is nothing to subtract from kNow, so the timestamp
        // key has to be absent, not empty or set to now.
        const QJsonObject embed = Embed(DiscordCard({kServer, state, kNow, std::nullopt}));
        EXPECT_EQ(embed[QStringLiteral("color")].toInt(), c.colour) << c.why;
        // rfind with position 0 looks for the word at the very start and nowhere else, so the
        // description may go on after it with the reported name.
        EXPECT_EQ(Utf8(embed[QStringLiteral("description")]).rfind(c.word, 0), 0u) << c.why;
        EXPECT_EQ(embed[QStringLiteral("fields")].toArray().size(), c.fields) << c.why;
        EXPECT_FALSE(embed.contains(QStringLiteral("timestamp"))) << "no answer time known";
    }
}

// Every text a server or the list can supply is made longer than it may be shown, and all slots
// are filled. The card must shorten the parts one by one and still keep their sum within the
// embed's limit.
TEST(DiscordCard, AServerSendingTheMostStaysWithinDiscordsLimits) {
    WatchedServer state = Answering();
    state.lastStatus->reportedName = Text(3000, '#');
    state.lastStatus->mapName = Text(5000, 'M');
    state.lastStatus->timeOnMap = Text(5000, '9');
    state.players.clear();
    // All players join one team, so their nicks compete for the room of a single field. Each star
    // gains a backslash when escaped, so 40 of them would take 80 characters uncut.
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
    // A limit apart from those above: parts that each fit their own can still add up to more than
    // an embed may hold.
    EXPECT_LE(DiscordEmbedLength(card), kDiscordEmbedLimit);
    // Index 3 is the first team's field, after map, players and time left. It holds one nick a
    // line, with a closing line that counts those left out.
    const QStringList igi =
        embed[QStringLiteral("fields")].toArray()[3][QStringLiteral("value")].toString().split(
            QLatin1Char('\n'));
    // At least two nicks and the closing line, so first() below is surely a nick and last() the
    // count.
    ASSERT_GT(igi.size(), 2);
    EXPECT_TRUE(igi.first().endsWith(QStringLiteral("…"))) << "a long nick is cut";
    const QString more = igi.last();
    ASSERT_TRUE(more.startsWith(QStringLiteral("… i jeszcze "))) << more.toStdString();
    // The words "… i jeszcze " are 12 UTF-16 units, so mid(12) leaves the number alone; toInt
    // would give 0 for anything else and the sum would fail. Were there 16 slots and 10 nicks
    // shown, the field would have 11 lines ending in 6, and 11 - 1 + 6 = 16.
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
    // The time down is told in the units that matter: 40 s as it is, 725 s as 12 min with the odd
    // 5 s dropped, 11100 s as 3 h 5 min. Without downFor the clause is left out. Two nicks take
    // the plural "dołączyli:", one the singular. The full server's 2/16 comes from the facts: the
    // event is worded as given, not checked against the counts.
    const Case cases[] = {
        {{.kind = WatchEventKind::Down},
         "Serwer nie odpowiada",
         "Serwer Łódź przestał odpowiadać."},
        {{.kind = WatchEventKind::Back}, "Serwer znów odpowiada", "Serwer Łódź znów odpowiada."},
        {{.kind = WatchEventKind::Back, .downFor = 40s},
         "Serwer znów odpowiada",
         "Serwer Łódź znów odpowiada, po 40 s bez odpowiedzi."},
        {{.kind = WatchEventKind::Back, .downFor = 725s},
         "Serwer znów odpowiada",
         "Serwer Łódź znów odpowiada, po 12 min bez odpowiedzi."},
        {{.kind = WatchEventKind::Back, .downFor = 11100s},
         "Serwer znów odpowiada",
         "Serwer Łódź znów odpowiada, po 3 h 5 min bez odpowiedzi."},
        {{.kind = WatchEventKind::Joined, .nicks = {"A", "B"}},
         "Nowi gracze",
         "Do serwera Łódź dołączyli: A, B."},
        {{.kind = WatchEventKind::Watched, .nicks = {"Zorba"}},
         "Gracz z listy obserwowanych",
         "Do serwera Łódź dołączył Zorba."},
        {{.kind = WatchEventKind::Full}, "Serwer pełny", "Serwer Łódź jest pełny: 2/16."},
        {{.kind = WatchEventKind::Empty, .minutes = 30},
         "Serwer pusty",
         "Na serwerze Łódź nikt nie gra od 30 min."},
    };
    for (const Case& c : cases) {
        const EventText text = TextOfEvent(c.event, facts);
        EXPECT_EQ(cp1250::ToUtf8(text.title), c.title) << EventName(c.event.kind);
        EXPECT_EQ(cp1250::ToUtf8(text.body), c.body) << EventName(c.event.kind);
    }
    // The alert puts the title in bold above the body. A nick reaches Discord here as message
    // content, not in an embed, so it needs both the escaping and the empty parse list.
    const QJsonObject alert = Object(
        DiscordAlert(TextOfEvent({.kind = WatchEventKind::Watched, .nicks = {"@here"}}, facts)));
    EXPECT_EQ(Utf8(alert[QStringLiteral("content")]),
              "**Gracz z listy obserwowanych**\nDo serwera Łódź dołączył \\@here.");
    EXPECT_EQ(alert[QStringLiteral("allowed_mentions")],
              QJsonObject({{QStringLiteral("parse"), QJsonArray()}}));
}

// What the service did or could not do as the administrator: one sentence
// each, naming the server as the list does, and what came from a player
// (his nick) made plain.
TEST(ReportText, EachReportSaysWhatWasDoneOrWhyNotOnWhichServer) {
    const WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, 1s};
    struct Case {
        AdminReport report;
        const char* title;
        const char* body;
    };
    // A line break in a nick becomes a blank, hence the two blanks before the address in the first
    // case: one from the nick, one from the sentence. The server a ban came from reads "serwerze
    // Alfa" or "serwera Alfa" whether the list says "Serwer Alfa" or "Alfa". The why of
    // NeedsAdministrator is passed on word for word.
    const Case cases[] = {
        {{.kind = AdminReportKind::BanLifted, .nick = "Zorba\n", .address = "10.1.2.3"},
         "Ban zdjęty",
         "Na serwerze Łódź zdjęto ban gracza Zorba  (10.1.2.3): minął jego czas."},
        {{.kind = AdminReportKind::BanCarried,
          .nick = "Zorba",
          .address = "10.1.2.3",
          .fromServer = "Serwer Alfa"},
         "Ban przeniesiony",
         "Gracz Zorba (10.1.2.3) dostał bana na serwerze Łódź, bo ma bana na serwerze Alfa."},
        {{.kind = AdminReportKind::CarriedBanLifted,
          .nick = "Zorba",
          .address = "10.1.2.3",
          .fromServer = "Alfa"},
         "Ban zdjęty",
         "Na serwerze Łódź zdjęto ban gracza Zorba (10.1.2.3) razem z banem z serwera Alfa, który "
         "przenosił."},
        {{.kind = AdminReportKind::NeedsAdministrator, .why = "sv unban 3: no answer"},
         "Potrzebny administrator",
         "Serwer Łódź: sv unban 3: no answer"},
        {{.kind = AdminReportKind::PasswordRefused},
         "Hasło odrzucone",
         "Serwer Łódź nie przyjął hasła z pliku haseł: zorbalin-watch nie jest tam zalogowany i "
         "próbuje co minutę."},
        {{.kind = AdminReportKind::ConsoleDropping, .relogins = 4},
         "Konsola wylogowuje",
         "Konsola serwera Łódź wylogowała zorbalin-watch 4 razy w ciągu godziny; część poleceń "
         "mogła przepaść."},
    };
    for (const Case& c : cases) {
        const EventText text = TextOfReport(c.report, facts);
        EXPECT_EQ(cp1250::ToUtf8(text.title), c.title) << ReportName(c.report.kind);
        EXPECT_EQ(cp1250::ToUtf8(text.body), c.body) << ReportName(c.report.kind);
    }
}

TEST(EventText, AListsNameThatStartsWithTheWordForServerIsNotGivenItTwice) {
    const WatchedServer state = Answering();
    // The leading word is dropped when it stands whole, in Polish or English and in either case,
    // with a name after it; the blanks between go too, so "SERVER  2" gives "Serwer 2". "Serwer"
    // alone stays, or no name would be left, and so does "Serwerownia", which merely begins with
    // the same letters.
    const std::pair<const char*, const char*> cases[] = {
        {"Alfa", "Serwer Alfa przestał odpowiadać."},
        {"serwer alfa", "Serwer alfa przestał odpowiadać."},
        {"SERVER  2", "Serwer 2 przestał odpowiadać."},
        {"Serwer", "Serwer Serwer przestał odpowiadać."},
        {"Serwerownia", "Serwer Serwerownia przestał odpowiadać."},
        {"Alfa Serwer", "Serwer Alfa Serwer przestał odpowiadać."},
    };
    for (const auto& [name, body] : cases) {
        const ServerAddress server{.host = "10.0.0.7", .port = 26001, .name = PL(name)};
        const ServerFacts facts{server, state, kNow, 1s};
        EXPECT_EQ(cp1250::ToUtf8(TextOfEvent({.kind = WatchEventKind::Down}, facts).body), body);
    }
}

TEST(DiscordCardDelivery, PostedWaitingForItsIdThenPatchedInPlace) {
    // There is no message id yet. With wait=true Discord answers a webhook post with the message
    // it made, and the id read from that reply is what a later edit puts in its URL.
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
    // An error reply is JSON too, but has no id of its own; its code must not pass for one, or
    // later edits would go to a message that does not exist.
    EXPECT_EQ(DiscordMessageId(R"({"message":"Unknown Webhook","code":10015})"), std::nullopt);
    EXPECT_EQ(DiscordMessageId("not json"), std::nullopt);
    EXPECT_EQ(
        DiscordRetryAfter(
            R"({"message":"You are being rate limited.","retry_after":0.372,"global":false})"),
        0.372);
    // No wait given is told apart from a wait of 0 s.
    EXPECT_EQ(DiscordRetryAfter("{}"), std::nullopt);
}

}  // namespace
