/*
 * Keeps a bounded queue under one mutex: adding trims the front, and reading copies it out in
 * reverse.
 */
#include "exporter/RecentProbes.h"

void RecentProbes::add(RecentProbe probe) {
    const std::lock_guard lock(m_mutex);
    m_probes.push_back(std::move(probe));
    while (m_probes.size() > kKept) {
        m_probes.pop_front();
    }
}

std::vector<RecentProbe> RecentProbes::newestFirst() const {
    const std::lock_guard lock(m_mutex);
    return {m_probes.rbegin(), m_probes.rend()};
}
