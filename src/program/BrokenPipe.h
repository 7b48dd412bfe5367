#pragma once

// A write to a pipe whose reader has gone must fail, so that the program can
// say its output is lost and exit with its status, rather than be killed by
// the signal Linux sends for it. One file per system.
void LetWritesToAClosedPipeFail();
