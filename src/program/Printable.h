#pragma once

#include "base/Text.h"

// A text as a terminal may show it: every control character (C0, DEL and the
// C1 controls that five bytes of the code page stand for) becomes a blank, so
// that nothing a server sends can move the cursor, recolour the terminal or
// break one line into several; the window's text boxes likewise show a bare
// CR or LF as a blank. Windows-1250 in and out, one byte for one character,
// so lengths still count columns.
Text Printable(const Text& text);
