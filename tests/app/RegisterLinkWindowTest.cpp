// What the real window tells the player register: the players of each poll,
// the addresses the lookup gives them, and every administration command with
// its replies; the password, never.
#include <gmock/gmock.h>

#include <filesystem>

#include "app/ServerSession.h"
#include "base/IntegerText.h"
#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "register/PlayerRegister.h"
#include "support/AdminFixture.h"

using ::testing::ElementsAre;

namespace {

// The window reports to a real register on disk, and the tests read it back through the register's
// own queries. Time is the member now, which moves only when a test moves it.
class RegisterLink : public AdminFixture {
protected:
    RegisterLink() {
        // Register and clock are set before the first pick, so the choice of server already
        // happens with both in place. The clock lambda reads now at each call, so advancing the
        // member is enough to advance the window's time.
        form->setPlayerRegister(&playerRegister);
        form->setWallClock([this] { return now; });
        pick(0);
    }
    // The register and now are members of this class and are destroyed before the base's form,
    // which still refers to both. The form therefore has to go first.
    ~RegisterLink() override { form.reset(); }

    // A lookup's replies that give player 0 and player 1 these addresses.
    static std::vector<Text> fingerReplies(const Text& first, const Text& second) {
        return {framed("players:\n"), framed(" 0 " + first + ":26001\n"),
                framed("\n"),         framed(" 1 " + second + ":26001\n"),
                framed("\n"),         framed("2 players\n")};
    }

    std::vector<reg::ActionKind> kinds() {
        std::vector<reg::ActionKind> seen;
        for (const reg::ActionRecord& a : playerRegister.actions("", "")) {
            seen.push_back(a.action.kind);
        }
        return seen;
    }

    static std::string fileBytes(const std::filesystem::path& file) {
        // A missing file counts as empty, because which side files SQLite keeps beside the
        // database depends on its journal mode.
        return std::filesystem::exists(file) ? WorkingFolder::read(file.string()) : std::string();
    }

    // Must stay declared before playerRegister, which is constructed from it.
    std::filesystem::path file = std::filesystem::path(folder.path()) / "register.sqlite";
    reg::PlayerRegister playerRegister{file};
    // A fixed start of 20,075 days (55 years of 365 days), so no result depends on the real date.
    reg::WallTime now = reg::WallTime{} + std::chrono::hours(24 * 365 * 55);
};

TEST_F(RegisterLink, PollsAndCommandsAreKeptAndThePasswordNowhere) {
    const Text password = "Tajne-Haslo-8842";
    logIn(password);
    poll(listing({"Anna", "Bolek"}), fingerReplies("10.1.1.1", "10.2.2.2"));
    now += std::chrono::seconds(3);
    poll(listing({"Anna", "Bolek"}), fingerReplies("10.1.1.1", "10.2.2.2"));

    form->command.setText("sv listmaps");
    channel->queueReceives({framed("Timberland"), framed("Sandstorm")});
    form->sendCommandClicked();

    // Newest first: the lookup is journalled once for the login, not per poll.
    EXPECT_THAT(kinds(), ElementsAre(reg::ActionKind::Command, reg::ActionKind::Finger,
                                     reg::ActionKind::Login));
    const std::vector<reg::ActionRecord> actions = playerRegister.actions("", "");
    // Stops here on a wrong count, since the checks below index the list. With the newest first,
    // index 0 is the command and index 2 the login.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].action.command, "sv listmaps");
    // Each reply is stored with a line end after it, the last one included.
    EXPECT_EQ(actions[0].action.reply, "Timberland\nSandstorm\n");
    EXPECT_EQ(actions[0].server.host, "10.0.0.1");
    EXPECT_EQ(actions[0].server.port, 26001);
    EXPECT_EQ(actions[0].server.name, "Alfa");
    EXPECT_EQ(actions[2].action.command, "") << "the login keeps no command text";
    EXPECT_EQ(actions[2].action.reply, "Zalogowany");

    // Two polls three seconds apart extend one session instead of opening a second.
    ASSERT_EQ(playerRegister.sessions("Anna").size(), 1u);
    EXPECT_TRUE(playerRegister.sessions("Anna")[0].open);
    const std::vector<reg::PlayerSummary> anna = playerRegister.findPlayers("Anna");
    ASSERT_EQ(anna.size(), 1u);
    EXPECT_EQ(anna[0].lastAddress, "10.1.1.1") << "the address without the port";

    // Another server: the sessions end where they were last seen.
    pick(1);
    EXPECT_FALSE(playerRegister.sessions("Anna")[0].open);

    // The window goes first so that anything it still writes is in the files. The register itself
    // stays open, so recent rows may be only in the "-wal" file, which is why the side files are
    // searched as well.
    form.reset();
    const std::string everything =
        fileBytes(file) + fileBytes(file.string() + "-wal") + fileBytes(file.string() + "-journal");
    // Guards the next check, which would pass on files that were never written.
    EXPECT_FALSE(everything.empty());
    EXPECT_EQ(everything.find(password.bytes()), std::string::npos)
        << "the password reached the register's files";
}

// The sessions end at the very poll that makes the server down, six polls
// in a row without an answer, silent or failed alike; the window's crash
// notice, six failures since the last answer, comes at that poll too.
TEST_F(RegisterLink, SessionsEndAtThePollThatMakesTheServerDown) {
    struct Case {
        const char* why;
        const char* unanswered;  // 's': silence, 'f': a failed receive
    };
    const Case cases[] = {
        {"silence only", "ssssss"},
        {"failures only: the sixth writes the crash line", "ffffff"},
        {"silence, then failures too few for a crash notice", "sssfff"},
        {"failures, then silence", "fffffs"},
    };
    std::vector<WatchEventKind> told;
    QObject::connect(&form->session(), &ServerSession::polled, form.get(),
                     [&told](const PollOutcome&, const std::vector<WatchEvent>& events) {
                         for (const WatchEvent& event : events) {
                             told.push_back(event.kind);
                         }
                     });
    for (const Case& c : cases) {
        pick(1);
        pick(0);
        now += std::chrono::minutes(10);
        poll(listing({"Anna"}));
        const std::size_t sessions = playerRegister.sessions("Anna").size();
        ASSERT_TRUE(playerRegister.sessions("Anna")[0].open) << c.why;
        const std::string polls = c.unanswered;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            told.clear();
            now += std::chrono::seconds(3);
            if (polls[i] == 'f') {
                channel->queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
            } else {
                channel->queueTimeout();
            }
            form->pollTick();
            const bool down = i + 1 == polls.size();
            EXPECT_EQ(playerRegister.sessions("Anna")[0].open, !down) << c.why << ", poll " << i;
            EXPECT_EQ(told, down ? std::vector<WatchEventKind>{WatchEventKind::Down}
                                 : std::vector<WatchEventKind>{})
                << c.why << ", poll " << i;
        }
        EXPECT_EQ(form->serverInfo.lines().back() == PL("Prawdopodobnie nastąpił crash serwera"),
                  polls == "ffffff")
            << c.why;
        EXPECT_EQ(playerRegister.sessions("Anna").size(), sessions) << c.why;
    }
}

TEST_F(RegisterLink, ARoundOfRepeatedCommandsIsOneRowWithItsRepliesCut) {
    logIn();
    form->repeatList.setText("sv status\r\nsv listmaps");
    form->repeatEnabled.setChecked(true);
    // Each command's replies end with a silence.
    channel->queueReceives({framed(Text(5000, 'a')), Text()});
    channel->queueReceives({framed("b")});
    form->repeatTick();

    const std::vector<reg::ActionRecord> actions = playerRegister.actions("", "");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].action.kind, reg::ActionKind::Repeated);
    EXPECT_EQ(actions[0].action.command, "sv status\nsv listmaps\n");
    // Of the 5000 characters 4096 are kept, and the line end falls to the cut as well. The limit
    // applies to each command by itself, so the reply of the second still follows in full.
    EXPECT_EQ(actions[0].action.reply, Text(4096, 'a') + "b\n");
}

// The window lifts the shown server's expired bans only while it holds the
// register's lease on them, taken at its ticks while logged in; it frees the
// lease when another server is chosen and when it closes, so that
// zorbalin-watch on the same file takes over at once.
TEST_F(RegisterLink, ExpiredBansAreLiftedOnlyWhileTheWindowHoldsTheLease) {
    form->pollTimer.setEnabled(false);
    form->banExpiryTimer.setEnabled(false);
    std::int32_t port = 0;
    ASSERT_TRUE(TryTextToInt(form->targetPort.text(), port));
    const reg::RegisterServer shown{.host = form->targetAddress.text(),
                                    .port = static_cast<std::uint16_t>(port),
                                    .name = form->serverChoice.text()};
    reg::PlayerRegister service(file);
    const Text watch = "zorbalin-watch 22@srv";
    const auto serviceHolds = [&] {
        return service.holdBanLease(shown, watch, now, std::chrono::seconds(120));
    };

    logIn();
    EXPECT_FALSE(serviceHolds()) << "the login's tick took it";
    pick(1);
    EXPECT_TRUE(serviceHolds()) << "freed when another server was chosen";

    playerRegister.addBan(shown, {.at = now - std::chrono::hours(2),
                                  .address = "10.0.0.7",
                                  .nick = "Bolek",
                                  .limit = reg::BanLimit::Hour});
    pick(0);
    channel->clearSent();
    logIn();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/haslo")) << "the service lifts it";

    service.releaseBanLease(shown, watch);
    channel->clearSent();
    channel->queueTimeout();
    for (const char* reply :
         {"1: 10.0.0.7", "1: 10.0.0.7", "Unbanned", "Ban list is empty", "Ban list is empty"}) {
        channel->queueReceive(framed(reply)).queueTimeout();
    }
    form->banExpiryTick();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv listban", "/sv listban", "/sv unban 1",
                                                  "/sv listban", "/sv listban"));
    EXPECT_FALSE(serviceHolds());

    form.reset();
    EXPECT_TRUE(serviceHolds()) << "freed when the window closed";
}

}  // namespace

namespace {

// The register where no file can be made: its folder's place is a file.
class BrokenRegisterLink : public AdminFixture {
protected:
    BrokenRegisterLink() {
        // Has to be there before pick(0), so that the register finds a plain file in its folder's
        // place from the window's first use of it.
        WorkingFolder::write("not-a-folder", "x");
        form->setPlayerRegister(&playerRegister);
        form->setWallClock([this] { return now; });
        pick(0);
    }
    ~BrokenRegisterLink() override { form.reset(); }

    int noticeLines() {
        int count = 0;
        for (const Text& line : form->adminOutput.lines()) {
            // Only the start of the line is compared, so the reason that follows it may vary.
            if (line.find(PL("Rejestr graczy niedostępny: ")) == 0) {
                ++count;
            }
        }
        return count;
    }

    reg::PlayerRegister playerRegister{std::filesystem::path(folder.path()) / "not-a-folder" /
                                       "register.sqlite"};
    reg::WallTime now = reg::WallTime{} + std::chrono::hours(24 * 365 * 55);
};

TEST_F(BrokenRegisterLink, PollingGoesOnAndTheMemoSaysSoOnce) {
    // Thirty polls cover 90 seconds on the test clock, and the notice must still appear a single
    // time.
    for (int i = 0; i < 30; ++i) {
        poll(listing({"Anna", "Bolek"}));
        now += std::chrono::seconds(3);
    }
    EXPECT_EQ(form->igiGrid.cell(PlayerColumn::Nick, 1), "Anna") << "the poll stopped showing";
    EXPECT_TRUE(form->pollTimer.enabled());
    EXPECT_EQ(noticeLines(), 1);
    EXPECT_FALSE(playerRegister.available());

    // The folder's place freed: a later poll finds the register working.
    std::filesystem::remove(std::filesystem::path(folder.path()) / "not-a-folder");
    now += std::chrono::minutes(2);
    poll(listing({"Anna", "Bolek"}));
    EXPECT_TRUE(playerRegister.available());
    EXPECT_EQ(playerRegister.sessions("Anna").size(), 1u);
    // The recovery adds no further notice.
    EXPECT_EQ(noticeLines(), 1);
}

}  // namespace
