// Welcome announcements on the real window: the cycle of announce and
// snapshot ticks over the players the polls list, and its switch.
#include <gmock/gmock.h>

#include <QCheckBox>

#include "channel/SocketFailure.h"
#include "support/AdminFixture.h"
#include "ui/Dispatch.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Welcome : public AdminFixture {
protected:
    // One tick; what it sent.
    std::vector<Text> tick() {
        channel->clearSent();
        const std::size_t receives = channel->receiveCount();
        form->welcomeTick();
        EXPECT_EQ(channel->receiveCount(), receives) << "an announcement reads nothing";
        return channel->sentTexts();
    }
    void expectPhase(bool snapshot, unsigned interval) {
        EXPECT_EQ(state.snapshotPhase, snapshot);
        EXPECT_EQ(form->welcomeTimer.interval(), interval);
    }
};

}  // namespace

TEST_F(Welcome, TimelineGreetsListedPlayersThenOnlyNewcomersOnce) {
    logIn();
    poll(listing({"Anna", "Bolek", "\"Cytat\"", " ", Text("Ta\tb"), ""}));
    ASSERT_EQ(state.listedPlayers, 6);

    // First tick after the login: everybody greetable, then the snapshot at once.
    EXPECT_THAT(tick(), ElementsAre("/lo announce (\"Witaj Anna ;)\")",
                                    "/lo announce (\"Witaj Bolek ;)\")"));
    expectPhase(true, 1);
    EXPECT_THAT(state.welcomeList, IsEmpty());
    for (const auto& s : channel->sent()) {
        EXPECT_EQ(s.host, "10.0.0.1");
        EXPECT_EQ(s.port, 26001);
    }

    // The snapshot records every listed id, the ungreetable ones too.
    EXPECT_THAT(tick(), IsEmpty());
    expectPhase(false, 3000);
    EXPECT_THAT(state.welcomeList, ElementsAre("0", "1", "2", "3", "4", "5"));

    // A poll lists a newcomer: greeted once.
    poll(listing({"Anna", "Bolek", "\"Cytat\"", " ", Text("Ta\tb"), "", PL("Żaneta")}));
    EXPECT_THAT(tick(), ElementsAre(PL("/lo announce (\"Witaj Żaneta ;)\")")));
    expectPhase(true, 1);
    EXPECT_THAT(state.welcomeList, IsEmpty());
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(tick(), IsEmpty());
    expectPhase(false, 3000);
}

TEST_F(Welcome, PlayerListedBetweenAnnounceAndSnapshotIsNeverGreeted) {
    logIn();
    poll(listing({"Anna"}));
    EXPECT_THAT(tick(), ElementsAre("/lo announce (\"Witaj Anna ;)\")"));

    poll(listing({"Anna", "Bolek"}));
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(state.welcomeList, ElementsAre("0", "1"));
    EXPECT_THAT(tick(), IsEmpty());
}

TEST_F(Welcome, DepartedPlayersAreNeitherGreetedNorInTheWay) {
    // Three players, then only the first: slots 1 and 2 keep those who left.
    poll(listing({"Anna", "Bolek", "Celina"}));
    poll(listing({"Anna"}));
    logIn();

    EXPECT_THAT(tick(), ElementsAre("/lo announce (\"Witaj Anna ;)\")"));
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(state.welcomeList, ElementsAre("0"));

    // A newcomer takes the id a departed player had.
    poll(listing({"Anna", "Edek"}));
    EXPECT_EQ(state.playerTable[2].nick, "Celina");
    EXPECT_THAT(tick(), ElementsAre("/lo announce (\"Witaj Edek ;)\")"));
    EXPECT_THAT(tick(), IsEmpty());

    // Once he has gone too, the next one with his id is greeted as well.
    poll(listing({"Anna"}));
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(tick(), IsEmpty());
    poll(listing({"Anna", "Franek"}));
    EXPECT_THAT(tick(), ElementsAre("/lo announce (\"Witaj Franek ;)\")"));
}

TEST_F(Welcome, NothingHappensUncheckedOrLoggedOut) {
    poll(listing({"Anna"}));
    form->greetNewPlayers.setChecked(false);
    logIn();
    EXPECT_TRUE(form->welcomeTimer.isCounting()) << "the login enables the timer all the same";
    state.welcomeList = {"7"};
    EXPECT_THAT(tick(), IsEmpty());
    expectPhase(false, 4000);

    form->greetNewPlayers.setChecked(true);
    state.loggedIn = false;
    EXPECT_THAT(tick(), IsEmpty());
    expectPhase(false, 4000);
    EXPECT_THAT(state.welcomeList, ElementsAre("7"));
}

TEST_F(Welcome, SwitchStopsTheTimerAndRestartsItInTheSamePhase) {
    logIn();
    poll(listing({"Anna"}));
    tick();
    tick();
    expectPhase(false, 3000);
    QCheckBox* box = form->greetNewPlayers.checkBox();

    box->click();
    EXPECT_FALSE(form->welcomeTimer.enabled());
    EXPECT_FALSE(form->welcomeTimer.isCounting());

    box->click();
    EXPECT_TRUE(form->welcomeTimer.isCounting());
    expectPhase(false, 3000);
    EXPECT_THAT(state.welcomeList, ElementsAre("0"));
    EXPECT_THAT(tick(), IsEmpty());
}

TEST_F(Welcome, SendFailureEndsTheTickBeforeTheFlip) {
    logIn();
    poll(listing({"Anna", "Bolek"}));
    channel->failNextSend(SocketFailure(10051));

    ui::DispatchEvent([this] { form->welcomeTick(); });

    EXPECT_THAT(dialogs.errors(), ElementsAre(SocketFailure(10051).message()));
    expectPhase(false, 4000);
    // The next tick is an announce tick again.
    EXPECT_THAT(tick(), ElementsAre("/lo announce (\"Witaj Anna ;)\")",
                                    "/lo announce (\"Witaj Bolek ;)\")"));
}
