#include "translation/InstallTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "base/Translation.h"

namespace {

// Where the build puts the .qm files made from translations/zorbalin_<language>.ts.
const QString kFolder = QStringLiteral(":/translations");
const QString kPrefix = QStringLiteral("zorbalin_");
const QString kSuffix = QStringLiteral(".qm");

std::string TranslateWithQt(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

// Qt's own texts in `language` (the buttons of its boxes, the file dialog):
// Qt's translations folder (Debian's qt6-translations-l10n), or the
// "translations" folder beside the program (the Windows zip).
bool LoadQtTexts(QTranslator& translator, const QString& language) {
    const QString file = QStringLiteral("qtbase_") + language;
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator.load(file, folder)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The languages built into the program are found, so that adding one needs
// nothing but its .ts file and its line in the build.
QStringList ProgramLanguages() {
    QStringList languages{QStringLiteral("pl")};
    const QStringList files =
        QDir(kFolder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files);
    for (const QString& file : files) {
        languages.push_back(
            file.mid(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size()));
    }
    return languages;
}

QString InstallSystemTranslation(QtTexts qtTexts) {
    return InstallTranslation(QLocale::system().uiLanguages(), qtTexts);
}

QString InstallTranslation(const QStringList& uiLanguages, QtTexts qtTexts) {
    std::vector<std::string> tags;
    for (const QString& tag : uiLanguages) {
        tags.push_back(tag.toStdString());
    }
    std::vector<std::string> translated;
    for (const QString& language : ProgramLanguages().mid(1)) {
        translated.push_back(language.toStdString());
    }
    const QString language = QString::fromStdString(translation::ChooseLanguage(tags, translated));

    // One translator for the life of the program, and one for Qt's own
    // texts; choosing again replaces their texts. Qt's texts are English
    // unless translated, so Polish, the sources' language, needs them too.
    static QTranslator qtTranslator;
    QCoreApplication::removeTranslator(&qtTranslator);
    if (qtTexts == QtTexts::Translated && LoadQtTexts(qtTranslator, language)) {
        QCoreApplication::installTranslator(&qtTranslator);
    }
    static QTranslator translator;
    QCoreApplication::removeTranslator(&translator);
    translation::SetHook(nullptr);
    if (language != QLatin1String("pl") &&
        translator.load(kFolder + QLatin1Char('/') + kPrefix + language + kSuffix)) {
        QCoreApplication::installTranslator(&translator);
        translation::SetHook(&TranslateWithQt);
    }
    return language;
}
