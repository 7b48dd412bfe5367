#pragma once

#include <QString>
#include <QStringList>

// Chooses the language from the system's user-interface languages (on Linux
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG, on Windows the display language),
// loads its texts built into the program and installs them both for Qt and
// for the Qt-free libraries (the Tr hook). Call it once, after the
// application object exists and before the first text is made. Returns the
// language chosen ("pl", "en", ...).
//
// Qt's own texts (the buttons of its boxes, its file dialog) are English
// unless QtTexts::Translated asks for them in the chosen language too: the
// window does; the command-line programs, whose messages are English in
// every language, do not.
enum class QtTexts { English, Translated };
QString InstallSystemTranslation(QtTexts qtTexts = QtTexts::English);

// The same for the given languages, in order of preference.
QString InstallTranslation(const QStringList& uiLanguages, QtTexts qtTexts = QtTexts::English);

// Every language the program shows: "pl", then those built into it.
QStringList ProgramLanguages();
