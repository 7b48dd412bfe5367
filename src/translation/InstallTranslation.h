#pragma once

#include <QString>
#include <QStringList>

// Chooses the language from the system's user-interface languages (on Linux
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG, on Windows the display language),
// loads its texts built into the program and installs them both for Qt and
// for the Qt-free libraries (the Tr hook). Call it once, after the
// application object exists and before the first text is made. Returns the
// language chosen ("pl", "en", ...).
QString InstallSystemTranslation();

// The same for the given languages, in order of preference.
QString InstallTranslation(const QStringList& uiLanguages);

// Every language the program shows: "pl", then those built into it.
QStringList ProgramLanguages();
