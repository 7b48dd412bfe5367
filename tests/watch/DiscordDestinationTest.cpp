// Discord as a destination, against a transport that sends nothing: each
// server's status card posted once and edited in place, posted anew when
// deleted or when its post came to nothing, its id kept in the state file
// for the next start; every event a message of its own.
#include <gtest/gtest.h>

#include "support/WorkingFolder.h"
#include "watch/DiscordDestination.h"
#include "watch/Messages.h"
#include "watch/RecordingTransport.h"

namespace {

using namespace std::chrono_literals;

const std::vector<ServerAddress> kServers = {{.host = "10.0.0.7", .port = 26001, .name = "A"},
                                             {.host = "10.0.0.8", .port = 26001, .name = "B"}};

DestinationConfig Config() {
    std::string problem;
    const std::optional<RedactedUrl> url = RedactedUrl::Make(
        "https://discord.com/api/webhooks/1/T0k", EndpointRole::DiscordWebhook, problem);
    return {.kind = "discord", .url = *url, .secret = std::nullopt};
}

Logger Quiet() {
    return [](LogLevel, const std::string&, const std::vector<LogField>&) {};
}

// A status with its player count is set even for a server that is down, so two cards differ by
// exactly the state and the count given here.
WatchedServer Shown(WatchShown shown, int players = 0) {
    WatchedServer state;
    state.shown = shown;
    ServerStatus status;
    status.playerCount = players;
    status.maxPlayers = 16;
    state.lastStatus = status;
    return state;
}

// Server `server` polled in state `state`.
void Poll(DiscordDestination& discord, std::size_t server, const WatchedServer& state) {
    discord.polled(server, {kServers[server], state, {}, std::nullopt});
}

// The body expected for a state, made by the same function the destination uses. The tests thus
// check which card is sent, not how it is worded.
std::string Card(std::size_t server, const WatchedServer& state) {
    return DiscordCard({kServers[server], state, {}, std::nullopt});
}

// The one request queued since the last, as it would go now.
Delivery One(RecordingTransport& transport) {
    // Taking empties the transport, so each call sees what was queued since the one before. An
    // unexpected count fails the test, and an empty list gives a blank delivery instead of reading
    // a front that is not there.
    std::vector<RecordingTransport::Sent> sent = transport.take();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? Delivery{} : sent.front().delivery;
}

// The author's id comes before the message's own on purpose: code that took the first "id" in the
// text would store 1 in place of the message's.
std::string Posted(const std::string& id) {
    return R"({"type":0,"author":{"id":"1"},"id":")" + id + R"("})";
}

TEST(DiscordDestination, ACardIsPostedOnceEditedInPlaceAndPostedAnewWhenDeleted) {
    WorkingFolder folder;
    RecordingTransport transport;
    DiscordDestination discord(Config(), transport, {.servers = kServers, .idsPath = "cards"},
                               Quiet());
    ASSERT_EQ(transport.shown, std::vector<std::string>{"https://discord.com/api/webhooks/1/…"});
    // The test plays the transport's part from here on: it calls taken, gone and refused on this
    // listener, as a sender would after an HTTP answer.
    DeliveryListener& endpoint = *transport.listeners[0];

    Poll(discord, 0, Shown(WatchShown::Answering));
    const Delivery post = One(transport);
    EXPECT_EQ(post.method, "POST");
    // With wait=true Discord answers with the message it created, which is where the id for later
    // edits comes from.
    EXPECT_EQ(post.urlSuffix, "?wait=true");
    EXPECT_EQ(post.body, Card(0, Shown(WatchShown::Answering)));
    Poll(discord, 0, Shown(WatchShown::Answering, 1));
    EXPECT_TRUE(transport.take().empty()) << "one post under way at a time";
    // The answer ends the post under way and writes the id to the file at once, so a stop right
    // after it loses nothing.
    endpoint.taken(post, Posted("55"));
    EXPECT_EQ(WorkingFolder::read("cards"), "10.0.0.7:26001\t55\n") << "no token in it";

    // Shows no players, as the posted card did. The card with one player was polled during the
    // post and never went out.
    Poll(discord, 0, Shown(WatchShown::Answering));
    EXPECT_TRUE(transport.take().empty()) << "the same card again is no edit";
    // A change of state is edited without waiting for a minute to pass since the post.
    Poll(discord, 0, Shown(WatchShown::Down));
    const Delivery edit = One(transport);
    EXPECT_EQ(edit.method, "PATCH");
    EXPECT_EQ(edit.urlSuffix, "/messages/55");

    // The replacement is returned to the caller, not queued by the destination. It carries the
    // edit's body, so the newest state is what gets posted.
    const std::optional<Delivery> anew = endpoint.gone(edit);
    ASSERT_TRUE(anew) << "a deleted card is posted again";
    EXPECT_EQ(anew->method, "POST");
    EXPECT_EQ(anew->urlSuffix, "?wait=true");
    EXPECT_EQ(anew->body, edit.body);
    EXPECT_EQ(WorkingFolder::read("cards"), "") << "the deleted card's id is forgotten";
    endpoint.taken(*anew, Posted("57"));
    EXPECT_EQ(WorkingFolder::read("cards"), "10.0.0.7:26001\t57\n");

    // A restart edits the card it knows.
    RecordingTransport again;
    // A second destination on the same file stands for the next start. It finds 57 for server 0
    // and nothing for server 1, hence one edit and one post.
    DiscordDestination restarted(Config(), again, {.servers = kServers, .idsPath = "cards"},
                                 Quiet());
    Poll(restarted, 0, Shown(WatchShown::Answering));
    EXPECT_EQ(One(again).urlSuffix, "/messages/57");
    Poll(restarted, 1, Shown(WatchShown::Answering));
    EXPECT_EQ(One(again).urlSuffix, "?wait=true") << "the other server's card is new";
}

TEST(DiscordDestination, ACardRefusedAsUnauthorisedOrUnknownPausesAllCardsForAnHourSaidOnce) {
    for (const int status : {401, 403, 404}) {
        // The destination's clock reads this variable by reference, so assigning to it moves the
        // time on.
        WatchClock::time_point now{};
        std::vector<std::string> logged;
        RecordingTransport transport;
        DiscordDestination discord(
            Config(), transport, {.servers = kServers, .idsPath = {}},
            [&](LogLevel, const std::string& message, const std::vector<LogField>&) {
                logged.push_back(message);
            },
            [&] { return now; });
        Poll(discord, 0, Shown(WatchShown::Answering));
        // Both posts are out before either is refused. The second refusal therefore arrives when
        // the pause has already begun, and must not be logged again.
        Poll(discord, 1, Shown(WatchShown::Answering));
        const std::vector<RecordingTransport::Sent> posts = transport.take();
        ASSERT_EQ(posts.size(), 2u);
        transport.listeners[0]->refused(posts[0].delivery, status);
        transport.listeners[0]->refused(posts[1].delivery, status);
        EXPECT_EQ(logged.size(), 1u) << "said once: " << status;
        // Counted from the refusals at time zero. The state is now Down, a change that would
        // otherwise send a card at once, so silence here is the pause's doing.
        for (const std::chrono::seconds after :
             {10s, std::chrono::seconds(30min), std::chrono::seconds(59min)}) {
            now = WatchClock::time_point{} + after;
            Poll(discord, 0, Shown(WatchShown::Down));
            Poll(discord, 1, Shown(WatchShown::Down));
            EXPECT_TRUE(transport.take().empty()) << status << " no post within the hour";
        }
        now = WatchClock::time_point{} + 61min;
        // Only one server is polled, since One expects a single request.
        Poll(discord, 0, Shown(WatchShown::Down));
        EXPECT_EQ(One(transport).urlSuffix, "?wait=true") << status << " tried again an hour on";
    }
}

TEST(DiscordDestination, APostThatCameToNothingIsMadeAgainAndAnEditOfADeletedCardGoesAsAPost) {
    struct Case {
        int answer;  // 0: taken without an id, 1: refused
        const char* why;
    };
    for (const Case& c : {Case{0, "taken, but no id to edit"}, Case{1, "refused for good"}}) {
        RecordingTransport transport;
        DiscordDestination discord(Config(), transport, {.servers = kServers, .idsPath = {}},
                                   Quiet());
        Poll(discord, 0, Shown(WatchShown::Answering));
        const Delivery post = One(transport);
        if (c.answer == 0) {
            transport.listeners[0]->taken(post, "{}");
        } else {
            // A 400 refuses this one request without starting the hour's pause that 401, 403 and
            // 404 bring, so the next poll posts again.
            transport.listeners[0]->refused(post, 400);
        }
        // The same card as before: it must not be taken for one already shown, because no known
        // message holds it.
        Poll(discord, 0, Shown(WatchShown::Answering));
        EXPECT_EQ(One(transport).urlSuffix, "?wait=true") << c.why;
    }

    // A card queued as an edit while the edit before it found the message
    // deleted goes as a post: the transport keeps the newer card, not the
    // post the deletion asked for.
    WorkingFolder folder;
    // An id already on file makes the first poll an edit, without a post to answer first.
    WorkingFolder::write("cards", "10.0.0.7:26001\t55\n");
    RecordingTransport transport;
    DiscordDestination discord(Config(), transport, {.servers = kServers, .idsPath = "cards"},
                               Quiet());
    Poll(discord, 0, Shown(WatchShown::Down));
    const Delivery first = One(transport);
    // The first edit has been taken but not answered, so this card waits in the transport
    // addressed to message 55.
    Poll(discord, 0, Shown(WatchShown::Answering));
    ASSERT_EQ(transport.sent.size(), 1u);
    // Looked at in place, not taken, so that the card is still waiting when the deletion becomes
    // known.
    EXPECT_EQ(transport.sent[0].delivery.urlSuffix, "/messages/55") << "queued as an edit";
    ASSERT_TRUE(transport.listeners[0]->gone(first));
    // The waiting card's method and address are settled when it is taken out, after the deletion,
    // so it turns from an edit of 55 into a post.
    const Delivery newer = One(transport);
    EXPECT_EQ(newer.method, "POST");
    EXPECT_EQ(newer.urlSuffix, "?wait=true");
    EXPECT_EQ(newer.body, Card(0, Shown(WatchShown::Answering)));
}

TEST(DiscordDestination, EveryEventIsAMessageOfItsOwnWhichItsAnswersLeaveAlone) {
    RecordingTransport transport;
    DiscordDestination discord(Config(), transport, {.servers = kServers, .idsPath = {}}, Quiet());
    const WatchedServer state = Shown(WatchShown::Down);
    const ServerFacts facts{kServers[0], state, {}, std::nullopt};
    const WatchEvent down{.kind = WatchEventKind::Down};
    discord.tell(down, TextOfEvent(down, facts), facts);
    const Delivery alert = One(transport);
    EXPECT_EQ(alert.kind, Delivery::Kind::Alert);
    EXPECT_EQ(alert.method, "POST");
    EXPECT_EQ(alert.urlSuffix, "");
    EXPECT_EQ(alert.body, DiscordAlert(TextOfEvent(down, facts)));
    // The answer carries an id of its own. Were it kept as the card's, the poll below would edit
    // message 70, which is the alert.
    transport.listeners[0]->taken(alert, Posted("70"));
    // No replacement is offered: a deleted alert is not sent a second time.
    EXPECT_EQ(transport.listeners[0]->gone(alert), std::nullopt);
    Poll(discord, 0, state);
    EXPECT_EQ(One(transport).urlSuffix, "?wait=true") << "an alert's answer is no card's id";
}

}  // namespace
