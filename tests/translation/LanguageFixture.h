#pragma once

#include <QStringList>

#include "support/AdminFixture.h"
#include "translation/InstallTranslation.h"

// Installs the translation for the given user-interface languages before
// the window exists, as main() does, and goes back to the Polish originals
// afterwards.
class InstalledLanguage {
public:
    explicit InstalledLanguage(const QStringList& uiLanguages) {
        chosen = InstallTranslation(uiLanguages, QtTexts::Translated);
    }
    ~InstalledLanguage() { InstallTranslation({}); }
    InstalledLanguage(const InstalledLanguage&) = delete;
    InstalledLanguage& operator=(const InstalledLanguage&) = delete;

    QString chosen;
};

// The real window in one language ("pl", "en", ...), with the administration
// helpers. Each test runs in a process of its own, so texts that the program
// makes once are made in the language installed here.
class LanguageWindow : public InstalledLanguage,
                       public AdminFixture,
                       public testing::WithParamInterface<QString> {
protected:
    LanguageWindow() : InstalledLanguage({GetParam()}) {}

    // The text expected in Polish or English, whichever the test runs in,
    // given in UTF-8.
    static Text Expected(const char* polish, const char* english) {
        return cp1250::FromUtf8(GetParam() == QStringLiteral("en") ? english : polish);
    }
};

inline std::string LanguageName(const testing::TestParamInfo<QString>& info) {
    return info.param.toStdString();
}
