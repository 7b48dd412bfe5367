// Kick and ban from the grids' menu on the real window, the number checked
// against a fresh status before anything goes out, the ban checked against
// the server's listing, the lift of bans whose time is up, and the unban the
// ban list's tab asks for.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "admin/ui/Moderation.h"
#include "base/IntegerText.h"
#include "base/Sleep.h"
#include "support/AdminFixture.h"
#include "support/FakeModerationLog.h"
#include "support/ScriptedModerationBoxes.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Three players whose numbers are not their places: Ala (4) and Cezary (9)
// play for IGI, Bolek (7) for Consp.
const std::vector<Text> kNicks = {"Ala", "Bolek", "Cezary"};
// Paired with kNicks by index: fingerReplies() walks both with one counter, so the two must keep
// the same length. With these numbers a command built from a grid row would show at once: Bolek
// sits in row 1 of his grid, yet the text expected is "/sv kick 7".
const std::vector<Text> kIds = {"4", "7", "9"};

// Standing first in an expected list of sent texts, it shows that a fresh status was asked for
// before the command went out; standing alone, it shows that nothing followed the check.
const Text kQuery = "\\status\\";  // the status query

using FakeLog = FakeModerationLog;

// Builds the records the tests put in log.due and log.all. The id is what comes back in
// log.states, so each test gives its bans different ids and can tell which one was changed.
reg::BanRecord Ban(std::int64_t id, const char* nick, const char* address,
                   reg::BanState state = reg::BanState::Active) {
    return FakeModerationLog::ban(id, nick, address, state);
}

// Drives the real form with a scripted channel, a fake log and scripted boxes. A menu click or a
// tick runs its whole exchange before it returns, so box answers and replies must be queued first,
// in the order the window will ask for them; the results can be checked on the next line.
class Moderation : public AdminFixture {
protected:
    Moderation() {
        // Read before the lines below switch the timer off; the expiry test compares this pair
        // with (true, 30000).
        expiryTimerAtStart = {form->banExpiryTimer.enabled(), form->banExpiryTimer.interval()};
        // The tests run the event loop while they wait for windows, and a timer firing then could
        // take queued replies and add sent texts of its own. With both timers off, polls and ban
        // ticks happen only where a test calls them.
        form->pollTimer.setEnabled(false);
        form->banExpiryTimer.setEnabled(false);
        form->setModerationLog(&log);
        // Keeps the messages in order, so a test can tell a line that was only written to the memo
        // from one that was also signalled.
        QObject::connect(&form->session(), &ServerSession::needsAdministrator, form.get(),
                         [this](const Text& message) { notices.push_back(message); });
        // The mouse events below are aimed at cell rectangles, which need a window that has been
        // laid out and shown.
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Some tests end with the menu still open, and an open popup takes the mouse and keyboard
    // input of the application.
    ~Moderation() override { form->cellMenu.menu()->hide(); }

    // The finger walk's replies giving each of the three players an address
    // 10.0.0.<number>.
    static std::vector<Text> fingerReplies() {
        std::vector<Text> replies;
        for (std::size_t i = 0; i < kNicks.size(); ++i) {
            replies.push_back(framed(kNicks[i]));
            replies.push_back(framed(" " + kIds[i] + " 10.0.0." + kIds[i] + "\n"));
        }
        replies.push_back(framed("3 player(s) listed"));
        return replies;
    }

    // Logged in, the three players polled with their addresses (or
    // without, when the walk found none); what that sent is forgotten.
    void loggedInWithPlayers(bool addresses = true) {
        logIn();
        // With no finger replies the players are still listed but their addresses stay empty,
        // which the test of a ban without a known address relies on.
        poll(listing(kNicks, kIds), addresses ? fingerReplies() : std::vector<Text>{});
        forget();
    }
    void forget() {
        // Called between the cases of a loop. The login and the polled grids stay as they are, so
        // a test logs in and polls once and then repeats only the part it checks. The scripted
        // boxes are not touched either.
        channel->clearSent();
        form->adminOutput.clear();
        // Assigned into the same object, never replaced by another one, because the form was given
        // its address in the constructor. Whatever a test put in log.due or log.all is gone after
        // this and has to be set again.
        log = FakeLog{};
        notices.clear();
    }

    // A status reply as the server would give it now.
    static Text freshStatus(const std::vector<Text>& nicks = kNicks,
                            const std::vector<Text>& ids = kIds) {
        // Only builds the text; the caller queues it. Passing other nicks or numbers than those
        // polled makes the server disagree with what the grids show.
        return listing(nicks, ids).build();
    }
    // The replies of one command: its lines, one datagram each, then silence.
    void answer(const std::vector<Text>& lines) {
        // With no lines the loop adds nothing and the silence below is the whole answer, which is
        // how the cases script a command that gets no reply.
        for (const Text& line : lines) {
            channel->queueReceive(framed(line));
        }
        channel->queueTimeout();
    }

    static QPoint cellCentre(const ui::StringGrid& grid, int col, int row) {
        QTableView* view = grid.view();
        // Grid rows count from 1 and model rows from 0, so row 1 is model row 0. The column is
        // passed on unchanged.
        return view->visualRect(view->model()->index(row - 1, col)).center();
    }
    void select(const ui::StringGrid& grid, int row) {
        // The click goes to the viewport, since visualRect() gives its coordinates in the
        // viewport's system and not in the view's.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, row));
    }
    // The menu opened over a cell of `grid`, as a right click opens it.
    QMenu* openMenu(const ui::StringGrid& grid, int row) {
        QWidget* viewport = grid.view()->viewport();
        const QPoint at = cellCentre(grid, 1, row);
        // Only the context menu event is sent, with no button press before it, so the selection
        // stays where it was. That lets a test open the menu over one row while another is
        // selected.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        QMenu* menu = form->cellMenu.menu();
        // The items' geometry and the arrow keys are used right after this, and both need a menu
        // that is really on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        return menu;
    }
    // The row selected, the menu opened over it and the item clicked.
    void choose(const ui::StringGrid& grid, int row, ui::MenuItem& item) {
        // The final click returns only when the item's action is done, including any modal box it
        // opens. A box answer or reply queued after this call comes too late.
        select(grid, row);
        QMenu* menu = openMenu(grid, row);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item.action()).center());
    }
    // Bolek is the only player in Consp, so his row there is 1 although his number is 7.
    void chooseBolek(ui::MenuItem& item) { choose(form->conspGrid, 1, item); }

    std::pair<bool, unsigned> expiryTimerAtStart;
    FakeLog log;
    ScriptedModerationBoxes boxes;
    std::vector<Text> notices;
};

}  // namespace

TEST_F(Moderation, TheMenuGainsKickAndBanWhileLoggedInAndHistoryAlways) {
    QMenu* menu = form->cellMenu.menu();
    const QList<QAction*> actions = menu->actions();
    // Fatal on purpose: the lines below index up to actions[5], which a shorter list would not
    // have.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0], form->cellTextItem.action());
    EXPECT_EQ(actions[1], form->copyItem.action());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3], form->kickItem.action());
    EXPECT_EQ(actions[4], form->banItem.action());
    EXPECT_EQ(actions[5], form->historyItem.action());
    EXPECT_EQ(form->kickItem.caption(), PL("Wyrzuć gracza…"));
    EXPECT_EQ(form->banItem.caption(), PL("Zbanuj gracza…"));
    EXPECT_EQ(form->historyItem.caption(), PL("Historia gracza…"));

    poll(listing(kNicks, kIds));
    select(form->igiGrid, 1);
    openMenu(form->igiGrid, 1);
    EXPECT_FALSE(form->kickItem.visible()) << "logged out";
    EXPECT_FALSE(form->banItem.visible()) << "logged out";
    EXPECT_TRUE(form->historyItem.visible());
    EXPECT_TRUE(form->historyItem.enabled());
    menu->hide();

    // The menu was hidden first and is opened again after the login, so the items are checked as a
    // new opening shows them; the selection made while logged out still holds.
    logIn();
    openMenu(form->igiGrid, 1);
    EXPECT_TRUE(form->kickItem.visible());
    EXPECT_TRUE(form->banItem.visible());
    EXPECT_TRUE(form->kickItem.enabled());
    EXPECT_TRUE(form->banItem.enabled());
}

// The arrow key passes over the separator and over hidden items. Logged in, the third press goes
// from the copy item across the separator to kick; logged out, kick and ban are hidden and the
// same press lands on history.
TEST_F(Moderation, DownThreeTimesReachesKickAndFourTimesBan) {
    struct Case {
        const char* why;
        bool loggedIn;
        std::vector<ui::MenuItem*> reached;  // after each press of Down
    };
    loggedInWithPlayers();
    const Case cases[] = {
        {"logged in",
         true,
         {&form->cellTextItem, &form->copyItem, &form->kickItem, &form->banItem,
          &form->historyItem}},
        {"logged out: history comes third",
         false,
         {&form->cellTextItem, &form->copyItem, &form->historyItem}},
    };
    for (const Case& c : cases) {
        // Set directly, with no login exchange, while the menu is closed. The opening below has to
        // take the new value up, or the second case would still find kick at the third press.
        state.loggedIn = c.loggedIn;
        select(form->igiGrid, 2);
        QMenu* menu = openMenu(form->igiGrid, 2);
        for (std::size_t press = 0; press < c.reached.size(); ++press) {
            QTest::keyClick(menu, Qt::Key_Down);
            EXPECT_EQ(menu->activeAction(), c.reached[press]->action())
                << c.why << ": Down " << press + 1;
        }
        menu->hide();
    }
}

TEST_F(Moderation, AnEmptyRowOrNoSelectionDisablesTheItems) {
    loggedInWithPlayers();
    // Opened over Ala's filled row, yet nothing has been clicked since the poll: the place of the
    // menu alone does not name a player.
    openMenu(form->igiGrid, 1);
    for (ui::MenuItem* item : {&form->kickItem, &form->banItem, &form->historyItem}) {
        EXPECT_FALSE(item->enabled()) << "nothing selected yet";
    }
    form->cellMenu.menu()->hide();

    select(form->igiGrid, 3);  // IGI has two players
    openMenu(form->igiGrid, 3);
    for (ui::MenuItem* item : {&form->kickItem, &form->banItem, &form->historyItem}) {
        EXPECT_FALSE(item->enabled()) << "an empty row";
    }
    form->cellMenu.menu()->hide();

    // The menu acts on the row of the cell selected last, wherever it opens,
    // and its items name the player they act on, since rows move with every
    // poll.
    select(form->conspGrid, 1);
    openMenu(form->igiGrid, 3);
    for (ui::MenuItem* item : {&form->kickItem, &form->banItem, &form->historyItem}) {
        EXPECT_TRUE(item->enabled()) << "Bolek's row";
    }
    const Text bolek = form->conspGrid.cell(PlayerColumn::Nick, 1);
    EXPECT_EQ(form->kickItem.caption(), PL("Wyrzuć gracza ") + bolek + PL("…"));
    EXPECT_EQ(form->banItem.caption(), PL("Zbanuj gracza ") + bolek + PL("…"));
    EXPECT_EQ(form->historyItem.caption(), PL("Historia gracza ") + bolek + PL("…"));
    form->cellMenu.menu()->hide();

    // The captions carried Bolek's name at the opening before, so this also checks that the name
    // is taken off again.
    select(form->igiGrid, 3);
    openMenu(form->igiGrid, 3);
    EXPECT_EQ(form->kickItem.caption(), PL("Wyrzuć gracza…")) << "no player: no name";
}

TEST_F(Moderation, HistoryAsksForTheRegisterWindowOnTheNick) {
    std::vector<Text> asked;
    form->setPlayerHistoryHook([&asked](const Text& nick) { asked.push_back(nick); });
    poll(listing(kNicks, kIds));
    // No login here: history works without one. Row 2 of IGI is Cezary, because Bolek, listed
    // between the two, goes to the other grid.
    choose(form->igiGrid, 2, form->historyItem);
    EXPECT_THAT(asked, ElementsAre("Cezary"));
    EXPECT_THAT(channel->sentTexts(), ElementsAre(kQuery)) << "only the poll's query";
}

// The exchange for a confirmed ban runs in this order: the box, the status query, "/sv ban 7",
// then "/sv listban". The memo gets the command's reply and then the verdict on the listing, and
// the log records Ban before ListBan. A kick stops after its own reply.
TEST_F(Moderation, KickAndBanGoOutOnlyWhenConfirmed) {
    struct Case {
        const char* why;
        bool ban;
        bool confirm;
        std::vector<Text> replies;  // to the command, then to the listing
        std::vector<Text> sent;
        std::vector<Text> memo;
        std::vector<reg::ActionKind> recorded;
    };
    const Case cases[] = {
        {"kick confirmed",
         false,
         true,
         {"Kicked Bolek (id 7)"},
         {kQuery, "/sv kick 7"},
         {"Kicked Bolek (id 7)"},
         {reg::ActionKind::Kick}},
        {"kick cancelled", false, false, {}, {}, {}, {}},
        {"ban confirmed",
         true,
         true,
         {"Banned 10.0.0.7"},
         {kQuery, "/sv ban 7", "/sv listban"},
         {"Banned 10.0.0.7", PL("Adres 10.0.0.7 jest na liście banów.")},
         {reg::ActionKind::Ban, reg::ActionKind::ListBan}},
        {"ban cancelled", true, false, {}, {}, {}, {}},
    };
    loggedInWithPlayers();
    for (const Case& c : cases) {
        forget();
        // forget() leaves the boxes alone, and the check below expects exactly one question per
        // case.
        boxes.asked.clear();
        if (c.ban) {
            // An empty optional stands for a cancelled box.
            boxes.bans.push_back(c.confirm
                                     ? std::optional<BanRequest>(BanRequest{
                                           .reason = PL("oszukuje"), .limit = reg::BanLimit::Week})
                                     : std::nullopt);
        } else {
            boxes.kicks.push_back(c.confirm ? std::optional<KickRequest>(KickRequest{.reason = ""})
                                            : std::nullopt);
        }
        // A cancelled case queues nothing, and its expected list of sent texts is empty: even the
        // status query waits for the confirmation.
        if (c.confirm) {
            channel->queueReceive(freshStatus());
            answer(c.replies);
            if (c.ban) {
                answer({"1: 10.0.0.7"});
            }
        }
        chooseBolek(c.ban ? form->banItem : form->kickItem);

        ASSERT_EQ(boxes.asked.size(), 1u) << c.why;
        const ModeratedPlayer& named = boxes.asked[0].player;
        EXPECT_EQ(named.nick, "Bolek") << c.why;
        EXPECT_EQ(named.number, 7) << c.why;
        EXPECT_EQ(named.team, "Consp") << c.why;
        EXPECT_EQ(named.address, "10.0.0.7") << c.why;
        EXPECT_EQ(channel->sentTexts(), c.sent) << c.why;
        EXPECT_EQ(form->adminOutput.lines(), c.memo) << c.why;
        EXPECT_EQ(log.kinds(), c.recorded) << c.why;
        // A reply left in the queue would be taken by the next case as its status and shift
        // everything after it.
        EXPECT_EQ(channel->pendingReceives(), 0u) << c.why;
    }
    // The last confirmed ban, as the register got it.
    forget();
    boxes.bans.push_back(BanRequest{.reason = PL("oszukuje"), .limit = reg::BanLimit::Week});
    channel->queueReceive(freshStatus());
    answer({"Banned"});
    answer({"1: 10.0.0.7"});
    chooseBolek(form->banItem);
    ASSERT_EQ(log.added.size(), 1u);
    const reg::NewBan& ban = log.added[0];
    EXPECT_EQ(ban.address, "10.0.0.7");
    EXPECT_EQ(ban.nick, "Bolek");
    EXPECT_EQ(ban.playerNumber, 7);
    EXPECT_EQ(ban.reason, PL("oszukuje"));
    EXPECT_EQ(ban.limit, reg::BanLimit::Week);
    EXPECT_THAT(log.states, IsEmpty()) << "a listed ban stays as the register made it";
    // The log keeps the command without the leading slash that goes out on the channel. Index 0 is
    // the ban itself, since the listing is recorded after it.
    EXPECT_EQ(log.actions[0].command, "sv ban 7");
    EXPECT_EQ(log.actions[0].reply, "Banned");
}

// Nick and number must both match in the fresh status. Number 7 held by Zenek fails on the nick
// and Bolek under 8 fails on the number; either way the sent texts end at the query and the log
// gets neither an action nor a ban.
TEST_F(Moderation, NothingGoesOutWhenTheNumberNoLongerBelongsToTheNick) {
    struct Case {
        const char* why;
        std::vector<Text> nicks;  // the fresh status; empty: no answer
        std::vector<Text> ids;
        Text memo;
    };
    const Text moved = PL("Gracz Bolek nie ma już numeru 7; nic nie wysłano.");
    const Case cases[] = {
        {"renumbered: another nick holds 7 now",
         {"Ala", "Zenek", "Cezary"},
         {"4", "7", "9"},
         moved},
        {"Bolek holds another number now", {"Ala", "Bolek"}, {"4", "8"}, moved},
        {"Bolek left", {"Ala", "Cezary"}, {"4", "9"}, moved},
        {"the status did not come", {}, {}, PL("Serwer nie podał swojego stanu; nic nie wysłano.")},
    };
    loggedInWithPlayers();
    for (const Case& c : cases) {
        for (ui::MenuItem* item : {&form->kickItem, &form->banItem}) {
            forget();
            // Both answers are assigned, not appended, because each round uses only one of them:
            // the kick round leaves its ban answer behind, and a push_back would pile such
            // leftovers up.
            boxes.kicks = {KickRequest{}};
            boxes.bans = {BanRequest{}};
            // The empty text takes the place of the status reply and leads to the message that the
            // server gave no status.
            channel->queueReceive(c.nicks.empty() ? Text() : freshStatus(c.nicks, c.ids));
            chooseBolek(*item);
            EXPECT_THAT(channel->sentTexts(), ElementsAre(kQuery)) << c.why;
            EXPECT_THAT(form->adminOutput.lines(), ElementsAre(c.memo)) << c.why;
            EXPECT_THAT(log.actions, IsEmpty()) << c.why;
            EXPECT_THAT(log.added, IsEmpty()) << c.why;
        }
    }
    // The grids are the last poll's still: the check draws nothing.
    EXPECT_EQ(form->conspGrid.cell(1, 1), "Bolek");
}

// The reply "Banned" is the same in every case and proves nothing; only the listing decides. The
// ban is added to the log each time, and a second step marks it Unconfirmed unless the listing
// shows the address.
TEST_F(Moderation, ABanIsConfirmedOnlyByTheListingHoldingTheAddress) {
    struct Case {
        const char* why;
        std::vector<Text> listing;
        Text memo;  // the line after the command's reply
        bool confirmed;
    };
    const Case cases[] = {
        {"listed among others",
         {"Banned addresses:", "1: 10.0.0.3", "2: 10.0.0.7"},
         PL("Adres 10.0.0.7 jest na liście banów."),
         true},
        {"the list is empty",
         {"Ban list is empty"},
         PL("Adresu 10.0.0.7 nie ma na liście banów: ban gracza Bolek niepotwierdzony."),
         false},
        {"another address only",
         {"1: 10.0.0.3"},
         PL("Adresu 10.0.0.7 nie ma na liście banów: ban gracza Bolek niepotwierdzony."),
         false},
        {"no listing came",
         {},
         PL("Nie udało się odczytać listy banów: ban gracza Bolek niepotwierdzony."),
         false},
        {"a listing we cannot read",
         {"Bans: 10.0.0.7 (Bolek)"},
         PL("Nie udało się odczytać listy banów: ban gracza Bolek niepotwierdzony."),
         false},
    };
    loggedInWithPlayers();
    for (const Case& c : cases) {
        forget();
        boxes.bans = {BanRequest{}};
        channel->queueReceive(freshStatus());
        answer({"Banned"});
        answer(c.listing);
        chooseBolek(form->banItem);
        EXPECT_THAT(channel->sentTexts(), ElementsAre(kQuery, "/sv ban 7", "/sv listban")) << c.why;
        EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Banned", c.memo)) << c.why;
        ASSERT_EQ(log.added.size(), 1u) << c.why;
        if (c.confirmed) {
            EXPECT_THAT(log.states, IsEmpty()) << c.why;
        } else {
            ASSERT_EQ(log.states.size(), 1u) << c.why;
            // The fake log's id for the first ban added. It is the same in each case because
            // forget() starts a new log.
            EXPECT_EQ(log.states[0].id, 101) << c.why;
            EXPECT_EQ(log.states[0].state, reg::BanState::Unconfirmed) << c.why;
            EXPECT_EQ(log.states[0].how, c.memo) << c.why;
        }
    }
}

// The check of nick against number needs no address, so the ban still goes out. What cannot be
// done is the comparison with the listing, so none is requested and the ban is marked at once.
TEST_F(Moderation, ABanOfAPlayerWithoutAKnownAddressStaysUnconfirmed) {
    loggedInWithPlayers(false);
    boxes.bans = {BanRequest{}};
    channel->queueReceive(freshStatus());
    answer({"Banned"});
    chooseBolek(form->banItem);
    EXPECT_EQ(boxes.asked.at(0).player.address, "");
    EXPECT_THAT(channel->sentTexts(), ElementsAre(kQuery, "/sv ban 7"))
        << "no listing to look in without the address";
    const Text why =
        PL("Adres gracza Bolek nie jest znany: nie sprawdzono, czy ban jest na liście banów.");
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Banned", why));
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::Unconfirmed);
}

TEST_F(Moderation, TheRealKickBoxConfirmsWithReturnWhileTheWindowWaits) {
    // Without scripted boxes the click opens a real modal box, and chooseBolek() does not return
    // until it closes. The keys therefore have to come from a timer that fires inside the box's
    // own event loop.
    ModerationBoxes::install(nullptr);
    loggedInWithPlayers();
    channel->queueReceive(freshStatus());
    answer({"Kicked"});
    bool seen = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, &typist, [&] {
        // The box takes the keys once the system has made it the active
        // window, a moment after it opened.
        auto* box = dynamic_cast<ModerationBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen || QApplication::activeWindow() != box) {
            return;
        }
        // Set before typing, so that a later tick, 20 ms on, cannot type into the box a second
        // time.
        seen = true;
        EXPECT_EQ(QApplication::focusWidget(), box->reasonField());
        QTest::keyClicks(box->reasonField(), QStringLiteral("spam"));
        QTest::keyClick(box->reasonField(), Qt::Key_Return);
    });
    typist.start(20);
    chooseBolek(form->kickItem);
    typist.stop();
    // The scripted boxes go back in place, so nothing later in the fixture opens a box that waits
    // for keys.
    ModerationBoxes::install(&boxes);
    EXPECT_TRUE(seen);
    EXPECT_THAT(channel->sentTexts(), ElementsAre(kQuery, "/sv kick 7"));
}

TEST_F(Moderation, AnExpiredBanIsLiftedWithTheNumberTheListingGivesItsAddressOrNotAtAll) {
    struct Case {
        const char* why;
        std::vector<Text> before;
        std::vector<Text> after;  // after the unban, when one goes out
        std::vector<Text> sent;
        reg::BanState state;
        Text how;
    };
    // The listing is read twice on a quiet channel, the entry chosen only
    // when the two agree; after the unban, twice again.
    const std::vector<Text> listTwice = {"/sv listban", "/sv listban"};
    const std::vector<Text> listUnbanList = {"/sv listban", "/sv listban", "/sv unban 2",
                                             "/sv listban", "/sv listban"};
    const Case cases[] = {
        {"the one entry, by the number listed, never by its place",
         {"Banned:", "3: 10.0.0.9", "5: 10.0.0.7"},
         {"3: 10.0.0.9"},
         {"/sv listban", "/sv listban", "/sv unban 5", "/sv listban", "/sv listban"},
         reg::BanState::Lifted,
         Text(reg::kLiftedExpired)},
        {"the last ban lifted",
         {"2: 10.0.0.7"},
         {"Ban list is empty"},
         listUnbanList,
         reg::BanState::Lifted,
         Text(reg::kLiftedExpired)},
        {"listed twice",
         {"1: 10.0.0.7", "2: 10.0.0.7"},
         {},
         listTwice,
         reg::BanState::NeedsAttention,
         PL("Adres 10.0.0.7 jest na liście banów więcej niż raz.")},
        {"not listed",
         {"1: 10.0.0.9"},
         {},
         listTwice,
         reg::BanState::NeedsAttention,
         PL("Adresu 10.0.0.7 nie ma na liście banów.")},
        {"also in a line we cannot read",
         {"2: 10.0.0.7", "3 - 10.0.0.7"},
         {},
         listTwice,
         reg::BanState::NeedsAttention,
         PL("Adres 10.0.0.7 stoi w wierszu listy banów, którego nie odczytano.")},
        {"a listing we cannot read",
         {"Banned: somebody"},
         {},
         {"/sv listban"},
         reg::BanState::NeedsAttention,
         PL("Nie udało się odczytać listy banów.")},
        {"no listing",
         {},
         {},
         {"/sv listban"},
         reg::BanState::NeedsAttention,
         PL("Serwer nie odpowiedział na sv listban.")},
        {"still listed after the unban",
         {"2: 10.0.0.7"},
         {"2: 10.0.0.7"},
         listUnbanList,
         reg::BanState::NeedsAttention,
         PL("po sv unban 2 adres nadal jest na liście banów.")},
    };
    loggedInWithPlayers();
    for (const Case& c : cases) {
        forget();
        log.due = {Ban(5, "Bolek", "10.0.0.7")};
        channel->queueTimeout();  // the channel drained first
        answer(c.before);
        // The length of the expected list tells how far the exchange gets, and the replies are
        // queued to match. One text: the first listing was missing or unreadable and is not read
        // again. Two: both readings agree but no entry may be lifted. Five: the unban went out and
        // the list was read twice more.
        if (c.sent.size() > 1) {
            answer(c.before);
        }
        if (c.sent.size() > 2) {
            answer({"Unbanned"});
            answer(c.after);
            answer(c.after);
        }
        form->banExpiryTick();
        EXPECT_EQ(channel->sentTexts(), c.sent) << c.why;
        ASSERT_EQ(log.states.size(), 1u) << c.why;
        EXPECT_EQ(log.states[0].id, 5) << c.why;
        EXPECT_EQ(log.states[0].state, c.state) << c.why;
        EXPECT_EQ(log.states[0].how, c.how) << c.why;
        if (c.state == reg::BanState::Lifted) {
            EXPECT_THAT(form->adminOutput.lines(),
                        ElementsAre(PL("Ban gracza Bolek (10.0.0.7) wygasł i został zdjęty.")))
                << c.why;
            EXPECT_THAT(notices, IsEmpty()) << c.why;
        } else {
            // The reason stored in the log is also the tail of this line, so the memo, the notice
            // and the log cannot tell different stories.
            const Text line = PL("Ban gracza Bolek (10.0.0.7) wygasł, ale go nie zdjęto: ") + c.how;
            EXPECT_THAT(form->adminOutput.lines(), ElementsAre(line)) << c.why;
            EXPECT_THAT(notices, ElementsAre(line)) << c.why << ": the tray is told";
        }
    }
}

TEST_F(Moderation, ExpiryRunsLoggedInOnlyAndRetriesMarkedBansAfterALogin) {
    EXPECT_EQ(expiryTimerAtStart, std::make_pair(true, 30000u));
    log.due = {Ban(5, "Bolek", "10.0.0.7")};
    form->banExpiryTick();
    EXPECT_THAT(channel->sentTexts(), IsEmpty()) << "logged out";
    // Logged out, the tick stops before it even asks the log which bans are due.
    EXPECT_EQ(log.dueAsked, 0);

    // Two bans, one a tick, the first right after the login: each reads the
    // listing afresh, since the first unban renumbers the entries after it,
    // and the timer comes back soon while another is due.
    log.due = {Ban(5, "Bolek", "10.0.0.7"), Ban(6, "Ala", "10.0.0.4")};
    channel->queueReceive(loginAccepted());
    channel->queueTimeout();
    answer({"1: 10.0.0.7", "2: 10.0.0.4"});
    answer({"1: 10.0.0.7", "2: 10.0.0.4"});
    answer({"Unbanned"});
    answer({"1: 10.0.0.4"});
    answer({"1: 10.0.0.4"});
    // The silence that the second tick drains; this and the replies below stay queued until
    // banExpiryTick() is called further down. Ala's entry was 2 in the first listing and is 1
    // here, so both ticks send "/sv unban 1", and a number remembered from the earlier reading
    // would miss her.
    channel->queueTimeout();
    answer({"1: 10.0.0.4"});
    answer({"1: 10.0.0.4"});
    answer({"Unbanned"});
    answer({"Ban list is empty"});
    answer({"Ban list is empty"});
    form->password.setText("haslo");
    form->loginClicked();
    EXPECT_TRUE(state.loggedIn);
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/haslo", "/sv listban", "/sv listban",
                                                  "/sv unban 1", "/sv listban", "/sv listban"));
    // One state after the login although two bans were due: the second is left for the next tick,
    // and the interval checked below has been shortened for it.
    EXPECT_EQ(log.states.size(), 1u);
    EXPECT_EQ(form->banExpiryTimer.interval(), static_cast<unsigned>(kNextBanLiftPauseMs));
    channel->clearSent();
    form->banExpiryTick();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv listban", "/sv listban", "/sv unban 1",
                                                  "/sv listban", "/sv listban"));
    EXPECT_EQ(log.states.size(), 2u);
    EXPECT_EQ(form->banExpiryTimer.interval(), kBanExpiryIntervalMs) << "none due any more";

    // A ban marked for the administrator does not ring every round; the
    // next login tries it again.
    forget();
    log.due = {Ban(5, "Bolek", "10.0.0.7", reg::BanState::NeedsAttention)};
    // The login from above still holds, so the silence comes from the ban's mark and not from
    // being logged out.
    form->banExpiryTick();
    EXPECT_THAT(channel->sentTexts(), IsEmpty());
    channel->queueReceive(loginAccepted());
    channel->queueTimeout();
    // The address is not listed, so the retry ends in one more notice and sends no unban.
    answer({"1: 10.0.0.9"});
    answer({"1: 10.0.0.9"});
    form->loginClicked();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/haslo", "/sv listban", "/sv listban"));
    EXPECT_EQ(notices.size(), 1u);

    // A refused login is no login: nothing is tried.
    forget();
    log.due = {Ban(5, "Bolek", "10.0.0.7")};
    channel->queueReceive("no");
    form->loginClicked();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/haslo"));
    // The count starts at 0 again because forget() replaced the log. The ban is an active one, so
    // an accepted login would have asked for it.
    EXPECT_EQ(log.dueAsked, 0);
}

TEST_F(Moderation, TheTabsUnbanGoesOutOnlyForTheEntryAsShownAndIsConfirmedByTheListing) {
    struct Case {
        const char* why;
        std::vector<Text> before;
        std::vector<Text> after;
        std::vector<Text> sent;
        bool confirmed;
        Text message;
    };
    const Case cases[] = {
        {"the entry as shown",
         {"1: 10.0.0.9", "2: 10.0.0.7"},
         {"1: 10.0.0.9"},
         {"/sv listban", "/sv listban", "/sv unban 2", "/sv listban", "/sv listban"},
         true,
         PL("Adres 10.0.0.7 zdjęty z listy banów.")},
        {"the list moved on since it was shown",
         {"1: 10.0.0.7"},
         {},
         {"/sv listban", "/sv listban"},
         false,
         PL("Lista banów zmieniła się: pod numerem 2 nie ma już adresu 10.0.0.7; nic nie "
            "wysłano.")},
        {"still listed after it",
         {"1: 10.0.0.9", "2: 10.0.0.7"},
         {"1: 10.0.0.9", "2: 10.0.0.7"},
         {"/sv listban", "/sv listban", "/sv unban 2", "/sv listban", "/sv listban"},
         false,
         PL("Po sv unban 2 adres 10.0.0.7 nadal jest na liście banów.")},
    };
    loggedInWithPlayers();
    // SoleAddressIn() gives an optional; it can be dereferenced here because the text is exactly
    // one address.
    const BanEntry shown{.number = 2, .address = *SoleAddressIn("10.0.0.7")};
    for (const Case& c : cases) {
        forget();
        // Three records, of which only the first may change: 6 has another address, and 3 has the
        // right address but is already lifted.
        log.all = {Ban(5, "Bolek", "10.0.0.7"), Ban(6, "Ala", "10.0.0.4"),
                   Ban(3, "Bolek", "10.0.0.7", reg::BanState::Lifted)};
        channel->queueTimeout();
        answer(c.before);
        answer(c.before);
        if (c.sent.size() > 2) {
            answer({"Unbanned"});
            answer(c.after);
            answer(c.after);
        }
        const UnbanOutcome outcome = form->unbanEntry(shown);
        EXPECT_EQ(channel->sentTexts(), c.sent) << c.why;
        EXPECT_EQ(outcome.sent, c.sent.size() > 2) << c.why;
        EXPECT_EQ(outcome.confirmed, c.confirmed) << c.why;
        EXPECT_EQ(outcome.message, c.message) << c.why;
        EXPECT_EQ(form->adminOutput.lines().back(), c.message) << c.why;
        if (c.confirmed) {
            ASSERT_EQ(log.states.size(), 1u) << c.why << ": only the ban of that address";
            EXPECT_EQ(log.states[0].id, 5) << c.why;
            EXPECT_EQ(log.states[0].state, reg::BanState::Lifted) << c.why;
            EXPECT_EQ(log.states[0].how, reg::kLiftedByHand) << c.why;
        } else {
            EXPECT_THAT(log.states, IsEmpty()) << c.why;
        }
    }
}

TEST_F(Moderation, TheTabReadsTheListingAsTheServerNumbersIt) {
    // Asked before the login on purpose: the result is marked as not answered and the channel
    // stays untouched.
    const BanListing loggedOut = form->readBanListing();
    EXPECT_FALSE(loggedOut.answered);
    EXPECT_THAT(channel->sentTexts(), IsEmpty()) << "logged out, nothing is asked";

    loggedInWithPlayers();
    // A finger walk's late line is drained first, never read as an entry.
    channel->queueReceive(framed(" 7 10.0.0.7"));
    channel->queueTimeout();
    answer({"Banned addresses:", "3: 10.0.0.7", "5: 10.0.0.4"});
    const BanListing listing = form->readBanListing();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv listban"));
    // Entries keep the server's numbers, so index 1 holds number 5. The heading is kept among the
    // unread lines and is not dropped.
    ASSERT_EQ(listing.entries().size(), 2u);
    EXPECT_EQ(listing.entries()[1].number, 5);
    EXPECT_THAT(listing.unreadableLines(), ElementsAre("Banned addresses:"));
    EXPECT_THAT(log.kinds(), ElementsAre(reg::ActionKind::ListBan));
    // The log gets the whole reply with its lines joined by newlines, heading included, but
    // without the late line that was drained before the request.
    EXPECT_EQ(log.actions[0].reply, "Banned addresses:\n3: 10.0.0.7\n5: 10.0.0.4");
}

// What the window's ban timer calls at each tick: one ban's exchanges at
// most, no pause on the window's thread, and whether another is due, so
// that six due bans never hold the window for more than one.
TEST_F(Moderation, TheBanTimerLiftsOneBanATickAndNeverSleeps) {
    std::vector<unsigned> pauses;
    // Pauses are recorded here and not waited for, so the check at the end can show that no lift
    // asked for one.
    SetSleeperForTesting([&](unsigned milliseconds) { pauses.push_back(milliseconds); });
    loggedInWithPlayers();
    for (std::int64_t id = 1; id <= 6; ++id) {
        log.due.push_back(Ban(id, "Gracz", ("10.0.1." + IntToText(id)).c_str()));
    }
    const ModerationContext context{
        .channel = *channel,
        .target = {.address = form->targetAddress, .port = form->targetPort},
        .adminOutput = form->adminOutput,
        .loggedIn = state.loggedIn,
        .log = &log,
        .now = [] { return reg::WallClock::now(); }};
    // One object serves all six calls below, while the channel's script is queued anew for each.
    ExpiredBanLifts lifts;
    std::vector<bool> more;
    for (std::int64_t id = 1; id <= 6; ++id) {
        const Text entry = "1: 10.0.1." + IntToText(id);
        channel->clearSent();
        channel->queueTimeout();
        answer({entry});
        answer({entry});
        answer({"Unbanned"});
        answer({"Ban list is empty"});
        answer({"Ban list is empty"});
        more.push_back(LiftNextExpiredBan(context, lifts));
        EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv listban", "/sv listban", "/sv unban 1",
                                                      "/sv listban", "/sv listban"));
    }
    // The result answers whether another ban is due after this one: true for the first five calls,
    // false once the sixth is lifted.
    EXPECT_THAT(more, ElementsAre(true, true, true, true, true, false));
    EXPECT_EQ(log.states.size(), 6u);
    EXPECT_THAT(pauses, IsEmpty());
    // The recording function holds a reference to the local `pauses`, so it must be taken out
    // before the test returns.
    SetSleeperForTesting({});
}
