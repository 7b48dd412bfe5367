#include "exporter/TargetReload.h"

#include <chrono>

#include "base/Failure.h"
#include "logfmt/Log.h"

namespace {

double SecondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ReloadableTargets::ReloadableTargets(TargetList initial, std::string path, Loader loader)
    : m_path(std::move(path)),
      m_loader(std::move(loader)),
      m_list(std::make_shared<const TargetList>(std::move(initial))),
      m_lastSuccessTime(SecondsNow()) {}

std::shared_ptr<const TargetList> ReloadableTargets::current() const {
    const std::lock_guard lock(m_mutex);
    return m_list;
}

ReloadOutcome ReloadableTargets::reload() {
    using Result = ReloadOutcome::Result;
    // A second caller waits here, then reads the file anew, so an older reading cannot replace a
    // newer one.
    const std::lock_guard reloading(m_reloading);
    if (m_path.empty()) {
        const ReloadOutcome outcome{Result::NoFile,
                                    "no --targets file: nothing to reload, any target may be "
                                    "probed"};
        Log(LogLevel::Info, outcome.message);
        return outcome;
    }
    // Stays null when the loader fails, which is how the code below tells failure from an empty
    // list.
    std::shared_ptr<const TargetList> list;
    std::string problem;
    try {
        list = std::make_shared<const TargetList>(m_loader(m_path));
    } catch (const Failure& failure) {
        // LoadTargetList's message names the file already.
        problem = cp1250::ToUtf8(failure.message());
    }
    if (!list) {
        {
            const std::lock_guard lock(m_mutex);
            m_lastSuccessful = false;
        }
        Log(LogLevel::Error, "cannot reload the targets, the old list stays in use",
            {{"file", m_path}, {"problem", problem}});
        return {Result::Failed, "cannot reload the targets, the old list stays in use: " + problem};
    }
    // Counted before the move below, which leaves `list` null.
    const std::string count = std::to_string(list->servers().size());
    {
        // Probes that took the old list finish with it; it goes with the
        // last of them.
        const std::lock_guard lock(m_mutex);
        m_list = std::move(list);
        m_lastSuccessful = true;
        // Set only on success: after a failed reload the time still belongs to the list in use.
        m_lastSuccessTime = SecondsNow();
    }
    Log(LogLevel::Info, "targets reloaded", {{"file", m_path}, {"targets", count}});
    return {Result::Reloaded, "targets reloaded from " + m_path + ": " + count + " servers"};
}

void ReloadableTargets::writeMetrics(Exposition& out) const {
    using Type = Exposition::Type;
    // One lock over both samples, so the flag and the time come from the same reload.
    const std::lock_guard lock(m_mutex);
    out.family("zorbalin_exporter_targets_last_reload_successful", Type::Gauge,
               "Whether the last reload of the targets file succeeded (1) or left the old list "
               "in use (0).");
    out.sample("zorbalin_exporter_targets_last_reload_successful", m_lastSuccessful ? 1 : 0);
    out.family("zorbalin_exporter_targets_last_reload_success_timestamp_seconds", Type::Gauge,
               "When the targets list in use was read, in seconds since 1970.");
    out.sample("zorbalin_exporter_targets_last_reload_success_timestamp_seconds",
               m_lastSuccessTime);
}
