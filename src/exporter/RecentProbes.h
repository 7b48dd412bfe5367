#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// One probe as the landing page lists it.
struct RecentProbe {
    std::string target;  // UTF-8, "host:port"
    std::chrono::system_clock::time_point time;
    std::string outcome;  // "success" or the failure's reason
    std::chrono::duration<double> duration{0};
};

// The last probes, for a person who opens the landing page to see whether
// the scrapes arrive. Bounded: the exporter runs for months.
class RecentProbes {
public:
    static constexpr std::size_t kKept = 20;

    // Thread-safe; the oldest goes once kKept are kept.
    void add(RecentProbe probe);

    std::vector<RecentProbe> newestFirst() const;

private:
    mutable std::mutex m_mutex;
    std::deque<RecentProbe> m_probes;  // oldest first
};
