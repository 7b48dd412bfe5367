// The rules of sending, before anything is sent: when a status card is
// posted or edited, what waits for an endpoint that does not take it, and
// how long to wait after each kind of answer.
#include <gtest/gtest.h>

#include "support/WorkingFolder.h"
#include "watch/CardIds.h"
#include "watch/CardPolicy.h"
#include "watch/Delivery.h"

namespace {

using namespace std::chrono_literals;

TEST(CardPolicy, PostedOnceEditedAtOnceOnAChangeOfStateElseAtMostOnceAMinute) {
    CardMemory memory;
    // Time is passed in as a value, so minutes go by here without any waiting.
    WatchClock::time_point now{};
    EXPECT_EQ(DecideCard(memory, WatchShown::Answering, "a", now), CardAction::Post);
    // Set by hand, since the caller is the one who starts the post. The flag alone makes the next
    // call answer None, although the card's text has changed from "a" to "b".
    memory.posting = true;
    EXPECT_EQ(DecideCard(memory, WatchShown::Answering, "b", now + 10s), CardAction::None)
        << "one post under way at a time";
    // Records what the message now shows, when it was taken and under which id. Later decisions
    // are measured against this: state Answering, text "b", time 11 s.
    CardTaken(memory, WatchShown::Answering, "b", now + 11s, "777");
    EXPECT_EQ(memory.messageId, "777");
    struct Case {
        WatchShown shown;
        const char* card;
        std::chrono::seconds after;
        CardAction action;
        const char* why;
    };
    // Nothing is reported as taken between the rows, so each is compared with the same card "b"
    // taken at 11 s. The minute's bound is inclusive: "c" waits at 30 s and is edited at exactly
    // 60 s.
    const Case cases[] = {
        {WatchShown::Answering, "b", 120s, CardAction::None, "nothing new to show"},
        {WatchShown::Answering, "c", 30s, CardAction::None, "new players, within the minute"},
        {WatchShown::Answering, "c", 60s, CardAction::Edit, "new players, a minute on"},
        {WatchShown::Down, "c", 1s, CardAction::Edit, "a change of state, at once"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideCard(memory, c.shown, c.card, now + 11s + c.after), c.action) << c.why;
    }
    // Forgets the message. One second after the last card was taken the answer is Post, so the
    // minute between edits does not hold back a new message.
    CardGone(memory);
    EXPECT_EQ(DecideCard(memory, WatchShown::Answering, "c", now + 12s), CardAction::Post)
        << "a deleted card is posted anew";
}

Delivery Alert(const char* body) {
    return {.kind = Delivery::Kind::Alert,
            .server = 0,
            .method = "POST",
            .urlSuffix = {},
            .headers = {},
            .body = body};
}

// The server's index is what ties a card to the one it replaces in the queue; the body serves to
// recognise it afterwards.
Delivery Card(std::size_t server, const char* body) {
    return {.kind = Delivery::Kind::Card,
            .server = server,
            .method = "PATCH",
            .urlSuffix = "/messages/1",
            .headers = {},
            .body = body};
}

// Takes deliveries in the order they would be sent and leaves the queue empty, so each part of the
// test starts afresh.
std::vector<std::string> Drain(DeliveryQueue& queue) {
    std::vector<std::string> bodies;
    while (std::optional<Delivery> next = queue.pop()) {
        bodies.push_back(next->body);
    }
    return bodies;
}

TEST(DeliveryQueue, ACardReplacesItsServersWaitingCardAndAlertsAreNeverDroppedForCards) {
    DeliveryQueue queue(3);
    queue.push(Card(1, "card 1 old"));
    queue.push(Alert("down 1"));
    queue.push(Card(2, "card 2"));
    queue.push(Card(1, "card 1 new"));
    queue.push(Alert("back 1"));
    // The new card for server 1 takes the old one's place at the head instead of joining the end.
    // Two alerts and two cards come out of a queue made with 3, so that bound is not one on the
    // total.
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"card 1 new", "down 1", "card 2", "back 1"}));

    queue.push(Card(1, "card 1 newer"));
    // Returning a failed delivery to the front must not undo a newer state: the card already
    // waiting wins, and the failed one is discarded.
    queue.pushFront(Card(1, "card 1 failed"));
    EXPECT_EQ(Drain(queue), std::vector<std::string>{"card 1 newer"})
        << "a failed card is stale beside a newer one";

    for (const char* body : {"a", "b", "c", "d", "e"}) {
        queue.push(Alert(body));
    }
    // Five alerts against a bound of 3 lose "a" and "b".
    EXPECT_EQ(queue.droppedAlerts(), 2u);
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"c", "d", "e"}))
        << "past the bound the oldest alerts go, counted for the log";
}

TEST(StepAfter, EachAnswerHasItsWaitAndDiscordsRateLimitIsKept) {
    struct Case {
        Delivery delivery;
        // Status 0 means that no HTTP answer came at all. The retryAfter field is the number of
        // seconds read from the answer's body, kept apart from the header of similar name.
        HttpAnswer answer;
        int failures;
        DeliveryOutcome outcome;
        std::chrono::milliseconds wait;
        const char* why;
    };
    // The back-off is 1 s doubled for each failure after the first: failure 4 waits 1000 × 2 × 2 ×
    // 2 = 8000 ms, and failure 40 is held at 300000 ms. A 404 depends on the delivery, being Gone
    // for a card's edit and Drop for an alert. Header names match in any case, as the second row
    // mixes them.
    const Case cases[] = {
        {Alert("x"),
         {.status = 204, .headers = {}, .retryAfter = {}},
         0,
         DeliveryOutcome::Done,
         0ms,
         "taken"},
        {Alert("x"),
         {.status = 200,
          .headers = {{"x-ratelimit-remaining", "0"}, {"X-RateLimit-Reset-After", "1.5"}},
          .retryAfter = {}},
         0,
         DeliveryOutcome::Done,
         1500ms,
         "the bucket is empty: wait for its reset"},
        {Alert("x"),
         {.status = 429, .headers = {{"Retry-After", "3"}}, .retryAfter = 0.25},
         1,
         DeliveryOutcome::Retry,
         250ms,
         "Discord's retry_after before the header"},
        {Alert("x"),
         {.status = 429, .headers = {{"Retry-After", "3"}}, .retryAfter = {}},
         1,
         DeliveryOutcome::Retry,
         3000ms,
         "the header without a body"},
        {Alert("x"),
         {.status = 0, .headers = {}, .retryAfter = {}},
         1,
         DeliveryOutcome::Retry,
         1000ms,
         "unreachable: the first back-off"},
        {Alert("x"),
         {.status = 503, .headers = {}, .retryAfter = {}},
         4,
         DeliveryOutcome::Retry,
         8000ms,
         "doubled after each failure"},
        {Alert("x"),
         {.status = 502, .headers = {}, .retryAfter = {}},
         40,
         DeliveryOutcome::Retry,
         300000ms,
         "never longer than five minutes"},
        {Card(1, "x"),
         {.status = 404, .headers = {}, .retryAfter = {}},
         1,
         DeliveryOutcome::Gone,
         0ms,
         "an edited card was deleted: post anew"},
        {Alert("x"),
         {.status = 404, .headers = {}, .retryAfter = {}},
         1,
         DeliveryOutcome::Drop,
         0ms,
         "the webhook itself is gone: trying again will not help"},
        {Alert("x"),
         {.status = 400, .headers = {}, .retryAfter = {}},
         1,
         DeliveryOutcome::Drop,
         0ms,
         "refused as it is"},
    };
    for (const Case& c : cases) {
        const DeliveryStep step = StepAfter(c.delivery, c.answer, c.failures);
        EXPECT_EQ(step.outcome, c.outcome) << c.why;
        EXPECT_EQ(step.wait, c.wait) << c.why;
    }
}

// A wait of nothing would hammer the endpoint, and a huge one would never end. The bounds have to
// be applied before the seconds become whole milliseconds: 1e-9 s would come out as 0, and 1e300 s
// fits no integer, a conversion C++ leaves undefined.
TEST(StepAfter, ARateLimitsWaitIsNeitherNothingNorEndless) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<double> retryAfter;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        {{{"Retry-After", "0"}}, {}, kShortestRateLimitWait},
        {{}, 0.0, kShortestRateLimitWait},
        {{}, 1e-9, kShortestRateLimitWait},
        {{{"Retry-After", "1e300"}}, {}, kLongestRetry},
        {{{"Retry-After", "4E24"}}, {}, kLongestRetry},
        {{{"Retry-After", "inf"}}, {}, kLongestRetry},
        {{}, 1e300, kLongestRetry},
        {{{"X-RateLimit-Reset-After", "1e300"}}, {}, kLongestRetry},
    };
    for (const Case& c : cases) {
        // Chooses the answer each row belongs to. Retry-After, in header or body, comes with a
        // 429, while Reset-After is looked at on a request that was taken, here a 200.
        const int status = c.headers.empty() || c.headers[0].first == "Retry-After" ? 429 : 200;
        std::vector<std::pair<std::string, std::string>> headers = c.headers;
        if (status == 200) {
            // Without a remaining count of 0 the bucket would not be empty, and the reset time
            // would ask for no wait.
            headers.emplace_back("X-RateLimit-Remaining", "0");
        }
        const DeliveryStep step = StepAfter(
            Alert("x"), {.status = status, .headers = headers, .retryAfter = c.retryAfter}, 1);
        EXPECT_EQ(step.wait, c.wait) << (c.headers.empty() ? "retry_after" : c.headers[0].second);
    }
}

TEST(CardIds, KeptPerAddressForTheListsServersOnlyAndReadBackWhateverTheFileHolds) {
    WorkingFolder folder;
    EXPECT_TRUE(LoadCardIds("cards").empty()) << "the first start";
    const std::vector<ServerAddress> servers = {
        {.host = "10.0.0.7", .port = 26001, .name = "Alpha"},
        {.host = "igi.example.net", .port = 26005, .name = PL("Łódź")},
    };
    // The third id belongs to an address missing from the list above, so saving has to leave it
    // out.
    CardIds ids = {{"10.0.0.7:26001", "111"}, {"igi.example.net:26005", "222"}, {"gone:1", "333"}};
    SaveCardIds("cards", ids, servers);
    EXPECT_EQ(WorkingFolder::read("cards"), "10.0.0.7:26001\t111\nigi.example.net:26005\t222\n")
        << "a server no longer listed is left out";
    // Brings the map in line with what was saved before comparing it with what is read back.
    ids.erase("gone:1");
    EXPECT_EQ(LoadCardIds("cards"), ids);
    // Of the four lines one survives: "b:2" has an id that is no number, the third has no address,
    // and "c:3" has no id. A bad line is skipped without spoiling the good one before it.
    EXPECT_EQ(ParseCardIds("a:1\t12\nb:2\tx\n\t5\nc:3\t"), (CardIds{{"a:1", "12"}}))
        << "only whole lines of an address and a numeric id count";
}

}  // namespace
