#pragma once

// Qt's own messages (a warning of its network code, say) as lines of the
// process's log, so that a reader that takes every line as logfmt or JSON
// meets no line of another form: Qt's debug, info, warning and critical as
// debug, info, warn and error, the message "qt", Qt's text in "text" and its
// category, when it has one of its own, in "category".
void LogQtMessages();
