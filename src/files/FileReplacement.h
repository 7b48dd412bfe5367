#pragma once

#include <string>
#include <vector>

// The last step of a rewrite on Windows: the new file takes the old one's
// place with ReplaceFileW, which keeps the original's attributes and security
// but can fail half-way, leaving the original under the backup name. What to
// do after each outcome is decided here, over the system calls given as an
// interface, so that every outcome is tested on any system; the Windows file
// supplies the real calls.
namespace files::replacement {

// Windows' error numbers the decisions depend on.
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kUnableToRemoveReplaced = 1175;
inline constexpr int kUnableToMoveReplacement = 1176;
inline constexpr int kUnableToMoveReplacement2 = 1177;

// Each returns 0 or the system's error number.
class Calls {
public:
    virtual ~Calls() = default;
    // ReplaceFileW: `target` gets the content of `replacement`, the original
    // going to `backup`.
    virtual int replace(const std::string& target, const std::string& replacement,
                        const std::string& backup) = 0;
    // A plain move that replaces what the new name held.
    virtual int move(const std::string& from, const std::string& to) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual void pause(unsigned milliseconds) = 0;
};

struct Names {
    std::string target;
    std::string replacement;  // holds the new content
    std::string backup;       // a free name beside the target
};

struct Outcome {
    int error = 0;  // 0 when the target holds the new content
    // Files that still hold the old or the new content because the target
    // was lost on the way and neither could take its name back.
    std::vector<std::string> kept;
};

// A file another program holds for a moment (an editor saving, a virus
// scanner reading) gets this many further attempts, this far apart.
inline constexpr int kRetries = 10;
inline constexpr unsigned kRetryPauseMs = 100;

Outcome PutInPlace(Calls& calls, const Names& names);

}  // namespace files::replacement
