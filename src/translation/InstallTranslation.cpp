#include "translation/InstallTranslation.h"

#include <QCoreApplication>
#include <QDir>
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

QString InstallSystemTranslation() {
    return InstallTranslation(QLocale::system().uiLanguages());
}

QString InstallTranslation(const QStringList& uiLanguages) {
    std::vector<std::string> tags;
    for (const QString& tag : uiLanguages) {
        tags.push_back(tag.toStdString());
    }
    std::vector<std::string> translated;
    for (const QString& language : ProgramLanguages().mid(1)) {
        translated.push_back(language.toStdString());
    }
    const QString language = QString::fromStdString(translation::ChooseLanguage(tags, translated));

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
