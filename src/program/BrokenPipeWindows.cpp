#include "program/BrokenPipe.h"

// Windows sends no signal: the write itself fails.
void LetWritesToAClosedPipeFail() {}
