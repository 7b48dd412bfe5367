/*
 * Thins samples to one point per minute or hour that holds any, each with the highest count; the
 * map sorts them by time whatever the samples' order.
 */
#include <algorithm>
#include <map>

#include "register/ui/TrafficChart.h"

std::vector<std::pair<qint64, int>> TrafficPoints(const std::vector<reg::CountSample>& samples,
                                                  reg::WallTime from, reg::WallTime to) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const bool byHour = to - from > std::chrono::hours(25);
    const qint64 step = byHour ? 3600 : 60;
    std::map<qint64, int> highest;
    for (const reg::CountSample& s : samples) {
        if (s.minute < from || s.minute > to) {
            continue;
        }
        const qint64 at = duration_cast<seconds>(s.minute.time_since_epoch()).count();
        // Rounds down to the slot's start: with a step of 3600, 7300 - 100 gives 7200.
        const qint64 slot = at - at % step;
        auto [it, added] = highest.emplace(slot, s.highest);
        if (!added) {
            it->second = std::max(it->second, s.highest);
        }
    }
    return {highest.begin(), highest.end()};
}
