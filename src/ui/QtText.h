#pragma once

#include "ui/WidgetsOnly.h"

#include <QString>

#include "base/Text.h"

namespace ui {

// The only crossing between our Windows-1250 texts and Qt's Unicode. Every
// byte has its own code point (see cp1250::ToUnicode), so ToQt loses nothing;
// FromQt turns characters outside the code page into '?'.
QString ToQt(const Text& text);
Text FromQt(const QString& text);

}  // namespace ui
