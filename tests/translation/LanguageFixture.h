#pragma once

#include <QStringList>

#include "AdminFixture.h"
#include "InstallTranslation.h"

// Installs the translation for the given user-interface languages before
// the window exists, as main() does, and goes back to the Polish originals
// afterwards.
class InstalledLanguage {
public:
    explicit InstalledLanguage(const QStringList& uiLanguages) {
        chosen = InstallTranslation(uiLanguages);
    }
    ~InstalledLanguage() { InstallTranslation({}); }
    InstalledLanguage(const InstalledLanguage&) = delete;
    InstalledLanguage& operator=(const InstalledLanguage&) = delete;

    QString chosen;
};

// The real window in one language, with the administration helpers. Each
// test runs in a process of its own, so texts that the program makes once
// are made in the language installed here.
enum class Shown { Polish, English };

class LanguageWindow : public InstalledLanguage,
                       public AdminFixture,
                       public testing::WithParamInterface<Shown> {
protected:
    LanguageWindow()
        : InstalledLanguage(GetParam() == Shown::English ? QStringList{QStringLiteral("en")}
                                                         : QStringList{QStringLiteral("pl")}) {}

    // The text expected in the language of the test, given in UTF-8.
    static Text Expected(const char* polish, const char* english) {
        return cp1250::FromUtf8(GetParam() == Shown::English ? english : polish);
    }
};

inline std::string ShownName(const testing::TestParamInfo<Shown>& info) {
    return info.param == Shown::English ? "English" : "Polish";
}
