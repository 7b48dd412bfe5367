#pragma once

// zorbalin-watch's threads (the polls', the administration's, the sender's)
// make the replies and records that the loop's thread frees. glibc gives
// threads memory arenas of their own, up to eight per core, and each arena
// keeps the pages once freed into it: with the 30-odd threads of 200 servers
// the service's resident memory went from 57 MB to 101 MB over 100,000 polls
// and was still growing (bench_service). Two arenas shared by every thread
// hold it at 35-40 MB, for no CPU one can measure.
// MALLOC_ARENA_MAX in the environment, where set, has the last word. Called
// first thing, before any thread starts. One file per system.
void ShareFewMemoryArenas();
