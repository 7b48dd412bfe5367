#pragma once

#include "base/Text.h"

// Where the administration core says what it did, what came back and what
// it refused: the window's command memo and its notification of bans that
// need the administrator are one sink, a program's log another.
class ModerationSink {
public:
    virtual ~ModerationSink() = default;

    // A line for whoever follows the administration: a reply shown as a
    // typed command's replies are, or what was done or not done and why.
    virtual void line(const Text& text) = 0;
    // A ban whose time is up could not be lifted safely: the administrator
    // must look at it. The same text has gone to line() already.
    virtual void attention(const Text& text) = 0;
};
