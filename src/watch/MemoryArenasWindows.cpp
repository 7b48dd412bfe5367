#include "watch/MemoryArenas.h"

// Windows' heap keeps no arena per thread.
void ShareFewMemoryArenas() {}
