#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"

// Our own texts are written in Polish, the program's first language, and go
// through a translation at the moment they are shown. The Qt-free libraries
// cannot ask Qt for a translation themselves, so the programs that load one
// install a hook here; without a hook every text stays the Polish original,
// which is what the Qt-free tests and fuzzers see.
//
// Every translatable text is written as Tr("Context", "Polish text") with
// both arguments string literals: lupdate is told that Tr spells Qt's
// translate(), and collects them from the sources into translations/*.ts.
namespace translation {

// Gives the translation (UTF-8) of a Polish source text (UTF-8) in its
// context, or the source text itself when there is none.
using Hook = std::string (*)(const char* context, const char* source);

// nullptr removes the hook: the Polish originals again.
void SetHook(Hook hook);

// The language the texts are shown in, as its primary subtag: "pl" for the
// Polish originals, else one of the translated languages (such as "en").
// The user-interface languages of the system come in order of preference as
// BCP 47 tags ("pl-PL", "en", or "C" when no language is set).
std::string ChooseLanguage(const std::vector<std::string>& uiLanguages,
                           const std::vector<std::string>& translated);

}  // namespace translation

// A text of ours in the language shown, in Windows-1250 like every other.
Text Tr(const char* context, const char* source);

// The text with its first "%1" replaced by the value, once (a value that
// itself holds "%1" is left as it is). Translations keep the place of the
// inserted value where their language wants it.
Text WithArg(const Text& pattern, const Text& value);

// The text with "%1", "%2" ... replaced by the values in their order, each
// place once; what the values themselves hold is never looked at.
Text WithArgs(const Text& pattern, std::initializer_list<Text> values);
