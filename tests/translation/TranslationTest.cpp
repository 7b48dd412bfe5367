// The choice of language from the system's list, and the hook through which
// the Qt-free libraries' texts are translated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Translation.h"

namespace {

// `uiLanguages` is in the system's order of preference, and `chosen` is the plain language code
// expected from it.
struct ChoiceCase {
    const char* why;
    std::vector<std::string> uiLanguages;
    const char* chosen;
};

TEST(Translation, LanguageIsTheFirstOneWithTextsPolishWithoutOneEnglishForTheRest) {
    // Polish is not in this list: its texts are the originals in the source, so it can be chosen
    // without a translation.
    const std::vector<std::string> translated = {"en"};
    // The list is walked in order and a tag counts by its language part, so "en-GB" and "en_US"
    // both mean en. The English fallback applies only once the whole list has failed: {"de",
    // "de-DE", "pl", "pl-PL"} gives pl, not en. "C" and "POSIX" are treated like an empty list and
    // give pl.
    const ChoiceCase cases[] = {
        {"no language at all", {}, "pl"},
        {"the C locale means no language", {"C"}, "pl"},
        {"so does POSIX", {"POSIX"}, "pl"},
        {"a Polish system", {"pl-PL", "pl-Latn-PL", "pl"}, "pl"},
        {"LANGUAGE=pl", {"pl", "pl-Latn-PL", "pl-PL"}, "pl"},
        {"LANGUAGE=en", {"en", "en-Latn-US", "en-US"}, "en"},
        {"a British system", {"en-GB", "en-Latn-GB", "en"}, "en"},
        {"underscores as in LANG", {"en_US"}, "en"},
        {"case does not matter", {"EN-us"}, "en"},
        {"a language without texts, then Polish: Polish", {"de", "de-DE", "pl", "pl-PL"}, "pl"},
        {"a language without texts, then English: English", {"fr-FR", "en-GB"}, "en"},
        {"only languages without texts: English", {"hi-IN", "hi-Deva-IN", "hi"}, "en"},
        {"Polish before English", {"pl-PL", "en-US"}, "pl"},
        {"English before Polish", {"en-US", "pl-PL"}, "en"},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(translation::ChooseLanguage(c.uiLanguages, translated), c.chosen) << c.why;
    }
}

// English is a fallback only when it has texts. A translation nobody asked for is not used in its
// place: de-DE with only cs available gives pl. In the last line cs is asked for and available, so
// it wins over the English fallback.
TEST(Translation, WithoutEnglishTextsEveryOtherLanguageStaysPolish) {
    EXPECT_EQ(translation::ChooseLanguage({"en-US"}, {}), "pl");
    EXPECT_EQ(translation::ChooseLanguage({"de-DE"}, {"cs"}), "pl");
    EXPECT_EQ(translation::ChooseLanguage({"cs-CZ"}, {"cs", "en"}), "cs");
}

// A hook that puts the context before the text, which proves that both arguments reach it. It
// compares and returns UTF-8, and it replaces one source text and passes the others through.
std::string Shouting(const char* context, const char* source) {
    return std::string(context) + ":" + (std::strcmp(source, "Wyczyść") == 0 ? "Clear" : source);
}

TEST(Translation, TextsAreThePolishOriginalsUntilAHookTranslatesThem) {
    // Windows-1250, as every text of the program.
    EXPECT_EQ(Tr("MainWindow", "Wyczyść"), cp1250::FromUtf8("Wyczyść"));
    // The hook is shared by the whole process, so it has to be taken out again below or later
    // tests in the same process would get its texts.
    translation::SetHook(&Shouting);
    EXPECT_EQ(Tr("MainWindow", "Wyczyść"), "MainWindow:Clear");
    // The hook's answer is UTF-8 too, and Tr() converts it to the code page just as it does an
    // original.
    EXPECT_EQ(Tr("Help", "Żółw"), cp1250::FromUtf8("Help:Żółw"));
    translation::SetHook(nullptr);
    EXPECT_EQ(Tr("MainWindow", "Wyczyść"), cp1250::FromUtf8("Wyczyść"));
}

// WithArg() puts the value in once and doesn't search the result again, so "%1%1" as a value comes
// out unchanged. Without a marker the value is dropped, and an empty value leaves the blanks on
// both sides of it standing.
TEST(Translation, TheValueTakesThePlaceOfTheFirstMarkerOnly) {
    struct Case {
        const char* why;
        const char* pattern;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {"in the middle", "Ponawiam(%1)", "3", "Ponawiam(3)"},
        {"at the start", "%1 ;)", "Anna", "Anna ;)"},
        {"a value holding the marker stays as it is", "Witaj %1 ;)", "%1%1", "Witaj %1%1 ;)"},
        {"no marker: the pattern alone", "Zalogowany", "x", "Zalogowany"},
        {"an empty value", "Usunąć %1 ?", "", "Usunąć  ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithArg(c.pattern, c.value), c.result) << c.why;
    }
}

// WithArgs() matches %1 to the first value and %2 to the second, wherever they stand in the
// pattern. Only the first occurrence of each is filled, and a number beyond the values stays as
// text.
TEST(Translation, SeveralValuesTakeTheirNumberedPlacesWhereverTheTranslationPutsThem) {
    struct Case {
        const char* why;
        const char* pattern;
        const char* result;
    };
    const Case cases[] = {
        {"in order", "Do serwera %1 dołączył %2.", "Do serwera Alfa dołączył Zenek."},
        {"a translation may swap them", "%2 joined %1.", "Zenek joined Alfa."},
        {"a place given twice is filled once", "%1 %1 %2", "Alfa %1 Zenek"},
        {"a place without a value stays", "%1 %3", "Alfa %3"},
        {"values are never looked into", "%1/%2", "Alfa/Zenek"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithArgs(c.pattern, {"Alfa", "Zenek"}), c.result) << c.why;
    }
    // Filling one marker after the other in the growing result would go wrong here: after %1 the
    // text is "%2 h %2 min", and the 5 would then land in the first %2, giving "5 h %2 min".
    EXPECT_EQ(WithArgs("%1 h %2 min", {"%2", "5"}), "%2 h 5 min") << "a value holding a marker";
}

}  // namespace
