#include "InstallTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

#include "Translation.h"

namespace {

// Where the build puts the .qm files made from translations/zorbalin_<language>.ts.
const QString kFolder = QStringLiteral(":/translations");
const QString kPrefix = QStringLiteral("zorbalin_");
const QString kSuffix = QStringLiteral(".qm");

std::string TranslateWithQt(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

// The languages built into the program besides Polish, so that adding one
// needs nothing but its .ts file and its line in the build.
std::vector<std::string> TranslatedLanguages() {
    std::vector<std::string> languages;
    const QStringList files =
        QDir(kFolder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files);
    for (const QString& file : files) {
        languages.push_back(
            file.mid(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size()).toStdString());
    }
    return languages;
}

}  // namespace

QString InstallSystemTranslation() {
    return InstallTranslation(QLocale::system().uiLanguages());
}

QString InstallTranslation(const QStringList& uiLanguages) {
    std::vector<std::string> tags;
    for (const QString& tag : uiLanguages) {
        tags.push_back(tag.toStdString());
    }
    const QString language =
        QString::fromStdString(translation::ChooseLanguage(tags, TranslatedLanguages()));

    // One translator for the life of the program; choosing again replaces
    // its texts.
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
