/*
 * Caps glibc's malloc arenas at two, unless the environment already chose.
 */
#include <malloc.h>

#include <cstdlib>

#include "watch/MemoryArenas.h"

void ShareFewMemoryArenas() {
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr) {
        mallopt(M_ARENA_MAX, 2);
    }
}
