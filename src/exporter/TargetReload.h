#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "exporter/Exposition.h"
#include "exporter/TargetList.h"

// What a reload of the targets file came to.
struct ReloadOutcome {
    enum class Result {
        Reloaded,  // the file's list is in use now
        NoFile,    // the exporter runs without --targets: nothing to read
        Failed,    // the file cannot be read; the old list stays in use
    };
    Result result = Result::Reloaded;
    std::string message;  // one line, UTF-8
};

// The --targets list in use, read again on SIGHUP and POST /-/reload while
// probes run. A probe takes the list as it is when it starts; a reload swaps
// in a whole new one, so no probe sees half of each. A file that cannot be
// read keeps the list in use, as Prometheus keeps its configuration: an
// editor's half-saved list must not open the exporter to every target or
// shut it to all.
class ReloadableTargets {
public:
    using Loader = std::function<TargetList(const std::string& path)>;

    // `initial` as read from `path` at start; an empty path: no file.
    ReloadableTargets(TargetList initial, std::string path, Loader loader = LoadTargetList);

    std::shared_ptr<const TargetList> current() const;

    // Reads the file again, logging what came of it. One reload at a time.
    ReloadOutcome reload();

    // zorbalin_exporter_targets_last_reload_successful and
    // zorbalin_exporter_targets_last_reload_success_timestamp_seconds.
    void writeMetrics(Exposition& out) const;

private:
    const std::string m_path;
    const Loader m_loader;
    std::mutex m_reloading;  // held through a reload, file reading and all

    mutable std::mutex m_mutex;  // held only to take or swap the pointer
    std::shared_ptr<const TargetList> m_list;
    bool m_lastSuccessful = true;
    double m_lastSuccessTime = 0;  // seconds since 1970; the start counts as a reload
};
