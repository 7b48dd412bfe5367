#include "files/FileReplacement.h"

namespace files::replacement {

namespace {

// The failures after which the system left both files under their own names
// and trying again may succeed.
bool Transient(int error) {
    return error == kSharingViolation || error == kLockViolation ||
           error == kUnableToRemoveReplaced;
}

}  // namespace

Outcome PutInPlace(Calls& calls, const Names& names) {
    int error = 0;
    for (int attempt = 0;; ++attempt) {
        error = calls.replace(names.target, names.replacement, names.backup);
        if (error == 0) {
            calls.remove(names.backup);
            return {};
        }
        if (!Transient(error) || attempt == kRetries) {
            break;
        }
        calls.pause(kRetryPauseMs);
    }

    // Where the files are now is not taken from the error number alone: the
    // documented outcomes differ between versions and file systems.
    if (calls.exists(names.target)) {
        // The original is in place. Some network shares cannot replace
        // (the error says nothing was changed): a plain move still never
        // leaves a half-written list.
        if (!Transient(error)) {
            if (const int moved = calls.move(names.replacement, names.target); moved == 0) {
                calls.remove(names.backup);
                return {};
            } else {
                error = moved;
            }
        }
        calls.remove(names.replacement);
        calls.remove(names.backup);
        return {.error = error, .kept = {}};
    }

    // The original left its name: the new content takes it if it can, or the
    // old one comes back. The file with the new content is deleted only once
    // the target holds a list again.
    if (calls.move(names.replacement, names.target) == 0) {
        calls.remove(names.backup);
        return {};
    }
    if (calls.exists(names.backup) && calls.move(names.backup, names.target) == 0) {
        calls.remove(names.replacement);
        return {.error = error, .kept = {}};
    }
    Outcome lost{.error = error, .kept = {}};
    lost.kept.push_back(names.replacement);
    if (calls.exists(names.backup)) {
        lost.kept.push_back(names.backup);
    }
    return lost;
}

}  // namespace files::replacement
