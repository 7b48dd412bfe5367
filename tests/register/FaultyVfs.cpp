/*
 * Registers an SQLite VFS that forwards to the default one found at install time and turns writes
 * into errors on demand. Install() fills g_vfs and makes it the default; a connection opened after
 * that goes through Open(), which lays the system's file object behind ours and hands SQLite
 * kMethods. From then on file calls reach the system through Real(), and Write() first looks at
 * g_failWrites. FailWrites() and RefusedWrites() share that code and the counter with Write()
 * through atomics, so the test may call them from another thread than the one writing.
 */
#include "register/FaultyVfs.h"

#include <sqlite3.h>

#include <atomic>

namespace faulty_vfs {

namespace {

// Null until Install() has run, so it doubles as the mark that the layer is in place. The
// functions below use it unchecked.
sqlite3_vfs* g_system = nullptr;
// Static because SQLite keeps the pointer it is given at registration rather than a copy of the
// struct.
sqlite3_vfs g_vfs{};
std::atomic<int> g_failWrites{0};
std::atomic<int> g_refused{0};

// Our file, with the system's right behind it in the same allocation.
struct File {
    // Has to stay the first member: SQLite hands back a sqlite3_file*, and the cast to File* holds
    // only while both start at the same address.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}

// Closes the system's handle and frees nothing, since both structs lie in memory that SQLite
// allocated.
int Close(sqlite3_file* file) {
    return Real(file)->pMethods->xClose(Real(file));
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // Loaded once, so the code tested is the code returned even if FailWrites() changes it
    // meanwhile. Truncate, Sync and the shared-memory calls are not held back.
    if (const int code = g_failWrites.load()) {
        ++g_refused;
        return code;
    }
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int lock) {
    return Real(file)->pMethods->xLock(Real(file), lock);
}
int Unlock(sqlite3_file* file, int lock) {
    return Real(file)->pMethods->xUnlock(Real(file), lock);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

// Version 3, as both systems' own layers are; the memory-mapped reads of
// version 3 stay unused while mmap_size is 0, SQLite's default.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<File*>(file);
    // The first byte after File, 16 bytes in with 64-bit pointers; the szOsFile set in Install()
    // reserves the room for it.
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    const int code = g_system->xOpen(g_system, name, ours->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Ours therefore
    // mirrors what the system's open left: null means there is nothing to close.
    ours->base.pMethods = ours->real->pMethods != nullptr ? &kMethods : nullptr;
    return code;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_system->xDelete(g_system, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_system->xAccess(g_system, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_system->xFullPathname(g_system, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return g_system->xDlOpen(g_system, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    g_system->xDlError(g_system, size, out);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))() {
    return g_system->xDlSym(g_system, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
    g_system->xDlClose(g_system, handle);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return g_system->xRandomness(g_system, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return g_system->xSleep(g_system, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return g_system->xCurrentTime(g_system, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return g_system->xGetLastError(g_system, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_system->xCurrentTimeInt64(g_system, out);
}

}  // namespace

void Install() {
    // A second run would find g_vfs itself as the default, and each call would then forward to
    // itself without end.
    if (g_system != nullptr) {
        return;
    }
    g_system = sqlite3_vfs_find(nullptr);
    // Version 2 ends with xCurrentTimeInt64. The system-call hooks of version 3 stay null here, so
    // SQLite must not be told to expect them.
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_system->szOsFile;
    g_vfs.mxPathname = g_system->mxPathname;
    g_vfs.zName = "zorbalin-faulty";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&g_vfs, 1);
}

void FailWrites(int code) {
    // Any call starts the count over, FailWrites(0) included, so read RefusedWrites() before
    // letting writes through again.
    g_failWrites = code;
    g_refused = 0;
}

int RefusedWrites() {
    return g_refused;
}

}  // namespace faulty_vfs
