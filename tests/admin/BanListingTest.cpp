// Reading "sv listban" without knowing its exact wording, choosing the one
// entry to unban (and refusing on every doubt), and the player number's
// check against a fresh status.
#include <gtest/gtest.h>

#include <vector>

#include "admin/BanListing.h"

namespace {

struct LineCase {
    const char* why;
    const char* line;
    int number;           // -1: not an entry
    const char* address;  // as Ipv4::text() shows it
};

TEST(BanListing, ALineIsAnEntryInTheFormsAServerMightWriteAndNothingElse) {
    const LineCase cases[] = {
        {"the stand-in's form", "1: 10.0.0.5", 1, "10.0.0.5"},
        {"a dot after the number", "2. 10.0.0.6", 2, "10.0.0.6"},
        {"in brackets", "[3] 192.168.1.20", 3, "192.168.1.20"},
        {"a hash", "#4 8.8.8.8", 4, "8.8.8.8"},
        {"a parenthesis and a nick after", "5) 10.0.0.5 Nick", 5, "10.0.0.5"},
        {"a nick with digits after", "5) 10.0.0.5 Gracz2", 5, "10.0.0.5"},
        {"a bare number", "6 10.0.0.5", 6, "10.0.0.5"},
        {"with a port", "7: 10.0.0.5:26001", 7, "10.0.0.5"},
        {"a port and more", "7: 10.0.0.5:26001 (perm)", 7, "10.0.0.5"},
        {"blanks and a CR around", "  12:\t255.255.255.255 \r", 12, "255.255.255.255"},
        {"no blank after a colon", "1:10.0.0.5", 1, "10.0.0.5"},
        {"no blank after a bracket", "[1]10.0.0.5", 1, "10.0.0.5"},
        {"leading zeros are the same octet", "3: 010.000.000.005", 3, "10.0.0.5"},
        {"number zero", "0: 1.2.3.4", 0, "1.2.3.4"},
        {"an octet above 255", "1: 10.0.0.256", -1, ""},
        {"three octets", "1: 10.0.5", -1, ""},
        {"five octets", "1: 10.0.0.5.7", -1, ""},
        {"an octet of four digits", "1: 10.0.0.0005", -1, ""},
        {"no number", "10.0.0.5", -1, ""},
        {"a word before", "Ban 1: 10.0.0.5", -1, ""},
        {"a dot glued to the address reads as one run", "1.10.0.0.5", -1, ""},
        {"a bare number glued to the address", "110.0.0.5", -1, ""},
        {"two addresses", "1: 10.0.0.5 10.0.0.6", -1, ""},
        {"a second address after the port", "1: 10.0.0.5:1 2: 10.0.0.6", -1, ""},
        {"a port that is no number", "1: 10.0.0.5:x", -1, ""},
        {"a letter glued after", "1: 10.0.0.5x", -1, ""},
        {"an unclosed bracket", "[1 10.0.0.5", -1, ""},
        {"a number too long to be an entry's", "123456: 10.0.0.5", -1, ""},
        {"a negative number", "-1: 10.0.0.5", -1, ""},
        {"a count line", "2 ban(s) listed", -1, ""},
        {"the empty listing's line", "Ban list is empty", -1, ""},
        {"an empty line", "", -1, ""},
    };
    for (const LineCase& c : cases) {
        const auto entry = ReadBanLine(c.line);
        if (c.number < 0) {
            EXPECT_FALSE(entry.has_value()) << c.why;
            continue;
        }
        // Has to be an ASSERT, since the lines below read through the optional.
        ASSERT_TRUE(entry.has_value()) << c.why;
        EXPECT_EQ(entry->number, c.number) << c.why;
        EXPECT_EQ(entry->address.text(), c.address) << c.why;
    }
}

TEST(BanListing, RepliesSplitIntoLinesAndUnreadableOnesAreKeptRaw) {
    // Replies and lines need not match one to one: these four replies give 1 + 2 + 0 + 1 lines,
    // the second holding two and the empty one none.
    const BanListing listing =
        ParseBanListing({"Banned addresses:", "1: 10.0.0.5\n2: 10.0.0.6\r\n", "", "2 bans\n"});
    EXPECT_TRUE(listing.answered);
    // One entry is enough to make the listing readable, even though two of its four lines could
    // not be read.
    EXPECT_TRUE(listing.readable());
    EXPECT_FALSE(listing.saysEmpty);
    ASSERT_EQ(listing.lines.size(), 4u) << "blank lines are left out";
    EXPECT_EQ(listing.unreadableLines(), (std::vector<Text>{"Banned addresses:", "2 bans"}));
    ASSERT_EQ(listing.entries().size(), 2u);
    EXPECT_EQ(listing.entries()[1].number, 2);
    // The raw text comes without its line end, so it can be compared or shown as it is.
    EXPECT_EQ(listing.lines[1].raw, "1: 10.0.0.5");
}

TEST(BanListing, ReadableMeansAnEntryOrTheWordThatThereAreNone) {
    struct Case {
        const char* why;
        std::vector<Text> replies;
        bool answered;
        bool readable;
        bool saysEmpty;
    };
    const Case cases[] = {
        {"silence", {}, false, false, false},
        {"the stand-in's empty list", {"Ban list is empty"}, true, true, true},
        {"another wording", {"No bans."}, true, true, true},
        {"only lines we cannot read", {"Bans:", "one: 10.0.0.5"}, true, false, false},
        {"an entry among them", {"Bans:", "1: 10.0.0.5"}, true, true, false},
        {"an empty reply", {""}, true, false, false},
    };
    for (const Case& c : cases) {
        const BanListing listing = ParseBanListing(c.replies);
        EXPECT_EQ(listing.answered, c.answered) << c.why;
        EXPECT_EQ(listing.readable(), c.readable) << c.why;
        EXPECT_EQ(listing.saysEmpty, c.saysEmpty) << c.why;
    }
}

TEST(BanListing, TheEntryToUnbanIsTheOneThatHoldsTheAddressAndEveryDoubtRefuses) {
    struct Case {
        const char* why;
        std::vector<Text> replies;
        const char* address;
        int entry;  // -1: refused
        const char* refusal;
    };
    const Case cases[] = {
        {"one entry", {"1: 10.0.0.5"}, "10.0.0.5", 1, ""},
        {"the listed number, not the position", {"7: 10.0.0.9", "3: 10.0.0.5"}, "10.0.0.5", 3, ""},
        {"the address as the address column shows it", {"2: 10.0.0.5"}, " 4 10.0.0.5", 2, ""},
        {"with a port on either side", {"2: 10.0.0.5:26001"}, "10.0.0.5:1234", 2, ""},
        {"unreadable lines without the address do not stop it",
         {"Banned:", "1: 10.0.0.9", "2: 10.0.0.5", "weird 10.0.0.7 line"},
         "10.0.0.5",
         2,
         ""},
        {"silence", {}, "10.0.0.5", -1, "Serwer nie odpowiedział na sv listban."},
        {"nothing readable",
         {"Bans:", "??"},
         "10.0.0.5",
         -1,
         "Nie udało się odczytać listy banów."},
        {"the list is empty",
         {"Ban list is empty"},
         "10.0.0.5",
         -1,
         "Adresu 10.0.0.5 nie ma na liście banów."},
        {"not listed", {"1: 10.0.0.6"}, "10.0.0.5", -1, "Adresu 10.0.0.5 nie ma na liście banów."},
        {"listed twice",
         {"1: 10.0.0.5", "2: 10.0.0.5"},
         "10.0.0.5",
         -1,
         "Adres 10.0.0.5 jest na liście banów więcej niż raz."},
        {"also in a line of another form",
         {"1: 10.0.0.5", "ban - 10.0.0.5"},
         "10.0.0.5",
         -1,
         "Adres 10.0.0.5 stoi w wierszu listy banów, którego nie odczytano."},
        {"only in a line of another form",
         {"1: 10.0.0.6", "x 10.0.0.5"},
         "10.0.0.5",
         -1,
         "Adres 10.0.0.5 stoi w wierszu listy banów, którego nie odczytano."},
        {"its number listed twice",
         {"1: 10.0.0.5", "1: 10.0.0.6"},
         "10.0.0.5",
         -1,
         "Numer 1 jest na liście banów więcej niż raz."},
        {"no address to look for", {"1: 10.0.0.5"}, "", -1, "„” nie jest jednym adresem IPv4."},
        {"two addresses to look for",
         {"1: 10.0.0.5"},
         "10.0.0.5 10.0.0.6",
         -1,
         "„10.0.0.5 10.0.0.6” nie jest jednym adresem IPv4."},
    };
    for (const Case& c : cases) {
        const UnbanChoice choice = ChooseUnbanEntry(ParseBanListing(c.replies), PL(c.address));
        if (c.entry < 0) {
            // A choice carries either an entry or a refusal: here the entry must be empty and the
            // text must give the reason, and on success the text must be empty.
            EXPECT_FALSE(choice.entry.has_value()) << c.why;
            EXPECT_EQ(choice.refusal, PL(c.refusal)) << c.why;
        } else {
            EXPECT_EQ(choice.entry, c.entry) << c.why;
            EXPECT_EQ(choice.refusal, "") << c.why;
        }
    }
}

// A read loses lines, never makes one up or moves one: two reads disagree
// only where they cannot both be the same list with lines lost.
TEST(BanListing, TwoReadsDisagreeOnlyWhereNoLostLineExplainsThem) {
    struct Case {
        const char* why;
        std::vector<Text> one;
        std::vector<Text> other;
        bool disagree;
    };
    const Case cases[] = {
        {"the same", {"1: 10.0.0.1", "2: 10.0.0.2"}, {"1: 10.0.0.1", "2: 10.0.0.2"}, false},
        {"one lost a line", {"1: 10.0.0.1", "2: 10.0.0.2"}, {"2: 10.0.0.2"}, false},
        {"each lost another",
         {"1: 10.0.0.1", "3: 10.0.0.3"},
         {"2: 10.0.0.2", "3: 10.0.0.3"},
         false},
        {"nothing in common", {"1: 10.0.0.1"}, {"2: 10.0.0.2"}, false},
        {"one unanswered", {"1: 10.0.0.1"}, {}, false},
        {"unreadable lines apart", {"1: 10.0.0.1", "Bans:"}, {"1: 10.0.0.1", "--"}, false},
        {"both say empty", {"Ban list is empty"}, {"Ban list is empty"}, false},
        {"entry 1 went: the next moved up", {"1: 10.0.0.1", "2: 10.0.0.2"}, {"1: 10.0.0.2"}, true},
        {"a number with another address", {"1: 10.0.0.1", "2: 10.0.0.2"}, {"2: 10.0.0.9"}, true},
        {"an address under another number", {"3: 10.0.0.3"}, {"2: 10.0.0.3"}, true},
        {"empty, then an entry", {"Ban list is empty"}, {"1: 10.0.0.1"}, true},
        {"an entry, then empty", {"1: 10.0.0.1"}, {"Ban list is empty"}, true},
        {"an address listed twice, one line lost",
         {"1: 10.0.0.7", "2: 10.0.0.7"},
         {"2: 10.0.0.7"},
         false},
        {"an address listed twice, each read lost another of its lines: no telling it from a "
         "move",
         {"1: 10.0.0.7", "3: 10.0.0.1"},
         {"2: 10.0.0.7", "3: 10.0.0.1"},
         true},
    };
    for (const Case& c : cases) {
        const BanListing one = ParseBanListing(c.one);
        const BanListing other = ParseBanListing(c.other);
        EXPECT_EQ(ReadsDisagree(one, other), c.disagree) << c.why;
        // Neither read is the reference, so swapping them must not change the answer; the table
        // therefore needs each pair in one order only.
        EXPECT_EQ(ReadsDisagree(other, one), c.disagree) << c.why << ", the other way round";
    }
}

TEST(BanListing, AnAddressIsFoundOnlyWhereItStandsAlone) {
    struct Case {
        const char* why;
        const char* text;
        const char* sole;  // "" when none
    };
    const Case cases[] = {
        {"the address column", " 3 10.0.0.5", "10.0.0.5"},
        {"with a port", "10.0.0.5:26001", "10.0.0.5"},
        {"none", "Nick", ""},
        {"two", "10.0.0.5 10.0.0.6", ""},
        {"part of a longer dotted run", "1.2.3.4.5", ""},
        {"a version number is no address", "v1.2.3", ""},
    };
    for (const Case& c : cases) {
        const auto sole = SoleAddressIn(c.text);
        // No address turns into an empty text, which is what the table's "" is compared with.
        EXPECT_EQ(sole ? sole->text() : Text(), c.sole) << c.why;
    }
}

TEST(NumberCheck, TheNumberMustStillBelongToTheSameNick) {
    PlayerTable players{};
    // Slot and id differ on purpose: slot 1 holds id 3. A check that used the number as an index
    // would look for player 3 in slot 3 and find Stary instead of Bolek.
    const auto seat = [&players](int slot, const char* id, const char* nick) {
        players[static_cast<std::size_t>(slot)].id = id;
        players[static_cast<std::size_t>(slot)].nick = PL(nick);
    };
    seat(0, "0", "Ala");
    seat(1, "3", "Bolek");
    seat(2, "4", "Łucja");
    seat(3, "5", "Stary");  // beyond the listed three
    struct Case {
        const char* why;
        int number;
        const char* nick;
        bool belongs;
    };
    // Number and nick must match in the same slot. Number 4 is found in slot 2 with Łucja, so it
    // is refused for Bolek although he is still listed under 3. Number 5 does fit Stary, but in
    // slot 3, and a count of 3 covers only slots 0 to 2; what lies beyond the count must not vouch
    // for anyone.
    const Case cases[] = {
        {"still there", 3, "Bolek", true},
        {"a Polish nick", 4, "Łucja", true},
        {"number 0", 0, "Ala", true},
        {"another nick has the number now", 3, "Lolek", false},
        {"the nick moved to another number", 4, "Bolek", false},
        {"nobody has the number", 7, "Bolek", false},
        {"only a slot beyond the listed ones has it", 5, "Stary", false},
        {"case matters", 3, "bolek", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberStillBelongsTo(players, 3, c.number, PL(c.nick)), c.belongs) << c.why;
    }
    // Lolek now has number 3 as well, and a count of 5 brings his slot into the search. Slot 1
    // still pairs 3 with Bolek, so a search that stopped at the first match would answer true; the
    // whole counted range has to be looked at.
    seat(4, "3", "Lolek");
    EXPECT_FALSE(NumberStillBelongsTo(players, 5, 3, "Bolek"))
        << "two players with one number: no telling whom the command would reach";
}

}  // namespace
