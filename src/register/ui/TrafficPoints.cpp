/*
 * Turns count samples and a time span into what the traffic chart draws: points reduced to one per
 * minute or hour, and labels placed at round local times. The two functions share no state, but
 * both change from fine to coarse at 25 hours, so that a day lengthened by a clock change still
 * counts as a day. Change that limit in both together.
 */
#include <QDateTime>

#include <algorithm>
#include <map>

#include "register/ui/TrafficChart.h"

std::vector<std::pair<qint64, int>> TrafficPoints(const std::vector<reg::CountSample>& samples,
                                                  reg::WallTime from, reg::WallTime to) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const bool byHour = to - from > std::chrono::hours(25);
    const qint64 step = byHour ? 3600 : 60;
    // The map's key order returns the points in ascending time whatever the order of the samples.
    // A slot without samples gets no point, not a zero.
    std::map<qint64, int> highest;
    for (const reg::CountSample& s : samples) {
        if (s.minute < from || s.minute > to) {
            continue;
        }
        const qint64 at = duration_cast<seconds>(s.minute.time_since_epoch()).count();
        // Rounds down to the start of the slot: 7384 becomes 7200 by the hour and 7380 by the
        // minute. The first hourly point can thus lie before `from`.
        const qint64 slot = at - at % step;
        auto [it, added] = highest.emplace(slot, s.highest);
        if (!added) {
            it->second = std::max(it->second, s.highest);
        }
    }
    return {highest.begin(), highest.end()};
}

std::vector<TrafficTick> TrafficTicks(reg::WallTime from, reg::WallTime to) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const qint64 first = duration_cast<seconds>(from.time_since_epoch()).count();
    const qint64 last = duration_cast<seconds>(to.time_since_epoch()).count();
    const QDate firstDay = QDateTime::fromSecsSinceEpoch(first).date();
    const QDate lastDay = QDateTime::fromSecsSinceEpoch(last).date();
    std::vector<TrafficTick> ticks;
    // Each tick is made from its local date and hour, not by adding
    // seconds: a day of a clock change still gets its ticks on the hour.
    const auto add = [&](const QDateTime& at, const QString& format) {
        const qint64 seconds = at.toSecsSinceEpoch();
        // A tick exactly at `from` is dropped, one exactly at `to` is kept.
        if (seconds > first && seconds <= last) {
            ticks.push_back({.at = seconds, .label = at.toString(format)});
        }
    };
    constexpr qint64 kDay = 24 * 60 * 60;
    if (last - first <= kDay + 3600) {
        constexpr int kEveryHours = 3;
        // Offers every third hour of each day touched and lets add() cut to the span: 13:47 to
        // 13:47 the next day keeps eight, 15:00 to 12:00.
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
            for (int hour = 0; hour < 24; hour += kEveryHours) {
                add(QDateTime(day, QTime(hour, 0)), QStringLiteral("HH:mm"));
            }
        }
        return ticks;
    }
    constexpr qint64 kMostLabels = 10;
    // Division rounded up: 30 days give (30 + 9) / 10 = 3, a label every third day, while 7 days
    // give 1.
    const qint64 everyDays =
        std::max<qint64>(1, ((last - first) / kDay + kMostLabels - 1) / kMostLabels);
    qint64 index = 0;
    // Starts a day late because the first day's midnight is never after `from`.
    for (QDate day = firstDay.addDays(1); day <= lastDay; day = day.addDays(1), ++index) {
        if (index % everyDays == 0) {
            add(day.startOfDay(), QStringLiteral("dd.MM"));
        }
    }
    return ticks;
}
