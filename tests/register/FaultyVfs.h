#pragma once

// A file layer for SQLite that passes everything to the system's own and can
// be told to fail every write, as a full disk does: the register's failures
// without filling a disk. Installed once as the default for every connection
// opened afterwards in the test program.
namespace faulty_vfs {

void Install();

// From now on every write to any SQLite file fails with this result code
// (SQLITE_FULL, SQLITE_IOERR_WRITE ...); 0 lets them through again.
void FailWrites(int code);

// How many writes were refused since the last FailWrites().
int RefusedWrites();

}  // namespace faulty_vfs
