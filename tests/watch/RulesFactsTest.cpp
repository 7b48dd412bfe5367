// What the rules learn from the register: a player's address as of a poll's
// time, bans of an address or of an alias, and how many nicks share an
// address.
#include <gtest/gtest.h>

#include "support/WorkingFolder.h"
#include "watch/RulesFacts.h"

namespace {

using std::chrono::seconds;

const reg::WallTime kT0 = reg::WallTime(seconds(1'800'000'000));
const reg::RegisterServer kHere{.host = "10.0.0.7", .port = 26001, .name = "Alfa"};
const reg::RegisterServer kThere{.host = "10.0.0.8", .port = 26001, .name = "Beta"};

struct FactsFixture : testing::Test {
    WorkingFolder folder;
    reg::PlayerRegister playerRegister{std::filesystem::path("register.sqlite")};

    void ban(const reg::RegisterServer& server, const char* nick, const char* address,
             reg::BanState state = reg::BanState::Active) {
        const std::int64_t id = playerRegister.addBan(
            server, {.at = kT0, .address = address, .nick = nick, .limit = reg::BanLimit::Day});
        if (state != reg::BanState::Active) {
            playerRegister.setBanState(id, state, kT0, Text());
        }
    }
};

TEST_F(FactsFixture, AnAddressIsTheLastSeenOnThisServerAsOfThePollsTime) {
    playerRegister.addressesSeen(kHere, kT0, {{"Kowal", "1.1.1.1"}});
    playerRegister.addressesSeen(kHere, kT0 + seconds(100), {{"Kowal", "2.2.2.2"}});
    playerRegister.addressesSeen(kThere, kT0 + seconds(200), {{"Kowal", "3.3.3.3"}});
    const RegisterFacts facts(playerRegister, kHere, {kHere, kThere});
    struct Case {
        reg::WallTime at;
        std::optional<Text> address;
        const char* why;
    };
    const Case cases[] = {
        {kT0 - seconds(1), std::nullopt, "before he was seen: nothing yet"},
        {kT0 + seconds(50), Text("1.1.1.1"), "the back-test replays a time before the second"},
        {kT0 + seconds(500), Text("2.2.2.2"), "the newest here, not another server's"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(facts.addressOf("Kowal", c.at), c.address) << c.why;
    }
    EXPECT_EQ(facts.addressOf("Nowak", kT0 + seconds(500)), std::nullopt);
}

TEST_F(FactsFixture, BansOfAnAddressAndOfAnAliasCountOnlyActiveBansOfListedServers) {
    // Zbój was banned on the other listed server; Bandyta shares his
    // address; Nowy comes from an address banned under another nick.
    playerRegister.addressesSeen(kThere, kT0, {{"Zbój", "5.5.5.5"}, {"Bandyta", "5.5.5.5"}});
    ban(kThere, "Zbój", "5.5.5.5");
    ban(kHere, "Stary", "6.6.6.6", reg::BanState::Lifted);
    ban({.host = "10.9.9.9", .port = 1, .name = "Unlisted"}, "Obcy", "7.7.7.7");
    const RegisterFacts facts(playerRegister, kHere, {kHere, kThere});

    ASSERT_TRUE(facts.banOfAddress("5.5.5.5"));
    EXPECT_EQ(facts.banOfAddress("5.5.5.5")->nick, Text("Zbój"));
    EXPECT_FALSE(facts.banOfAddress("6.6.6.6")) << "a lifted ban holds nothing";
    EXPECT_FALSE(facts.banOfAddress("7.7.7.7")) << "a server not listed is not ours";
    EXPECT_FALSE(facts.banOfAddress(""));

    ASSERT_TRUE(facts.banOfAlias("Bandyta", std::nullopt)) << "the register ties him to Zbój";
    EXPECT_EQ(facts.banOfAlias("Bandyta", std::nullopt)->address, Text("5.5.5.5"));
    ASSERT_TRUE(facts.banOfAlias("Nowy", Text("5.5.5.5"))) << "the banned address, another nick";
    EXPECT_FALSE(facts.banOfAlias("Zbój", Text("5.5.5.5"))) << "his own ban is no alias's";
    EXPECT_FALSE(facts.banOfAlias("Nowak", Text("8.8.8.8")));
}

TEST_F(FactsFixture, BansAreReadAgainOnlyAfterARefresh) {
    RegisterFacts facts(playerRegister, kHere, {kHere});
    EXPECT_FALSE(facts.banOfAddress("5.5.5.5"));
    ban(kHere, "Zbój", "5.5.5.5");
    EXPECT_FALSE(facts.banOfAddress("5.5.5.5")) << "kept for the turn";
    facts.refresh();
    EXPECT_TRUE(facts.banOfAddress("5.5.5.5"));
}

TEST_F(FactsFixture, NicksOfAnAddressAreCountedOverEveryServer) {
    playerRegister.addressesSeen(kHere, kT0, {{"A", "9.9.9.9"}, {"B", "9.9.9.9"}});
    playerRegister.addressesSeen(kThere, kT0, {{"A", "9.9.9.9"}, {"C", "9.9.9.9"}});
    playerRegister.addressesSeen(kThere, kT0, {{"D", "9.9.9.90"}});
    const RegisterFacts facts(playerRegister, kHere, {kHere, kThere});
    EXPECT_EQ(facts.nicksOfAddress("9.9.9.9"), 3);
    EXPECT_EQ(facts.nicksOfAddress("9.9.9.90"), 1) << "no prefix of another address";
    EXPECT_EQ(facts.nicksOfAddress("1.2.3.4"), 0);
}

}  // namespace
