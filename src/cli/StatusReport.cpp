/*
 * Lays out an answered query as lines of plain text: the server's information, then one table for
 * each team, with an empty line before each. StatusReport splits the listed players by team, and
 * AppendTeam adds each table to the same growing list of lines.
 */
#include "cli/StatusReport.h"

#include <algorithm>
#include <array>

#include "status/PlayerColumns.h"
#include "status/StatusPresentation.h"

namespace {

// Columns are numbered from 0 and Team is the last one shown, hence the + 1.
constexpr int kShownColumns = PlayerColumn::Team + 1;
constexpr std::size_t kColumnGap = 2;

// One team's players as a table, the columns as wide as their widest cell.
// The cells are made printable first, so that the widths are what shows.
void AppendTeam(const Text& caption, const std::vector<const PlayerSlot*>& team,
                std::vector<Text>& lines) {
    lines.push_back(caption);
    std::vector<std::array<Text, kShownColumns>> rows;
    std::array<Text, kShownColumns> titles;
    for (int column = 0; column < kShownColumns; ++column) {
        titles[static_cast<std::size_t>(column)] = PlayerColumnTitle(column);
    }
    // The titles are a row like the others, so they count towards the widths; a team without
    // players still gets its caption and titles.
    rows.push_back(titles);
    for (const PlayerSlot* slot : team) {
        std::array<Text, kShownColumns> row;
        for (int column = 0; column < kShownColumns; ++column) {
            row[static_cast<std::size_t>(column)] = Printable(PlayerCell(*slot, column));
        }
        rows.push_back(std::move(row));
    }
    std::array<std::size_t, kShownColumns> widths{};
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    for (const auto& row : rows) {
        Text line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                // With a width of 5, "Bob" is followed by 5 - 3 + 2 = 4 spaces. The unsigned
                // subtraction cannot wrap, as no cell is wider than its column's width. The last
                // column is not padded, so lines get no trailing fill.
                line.append(widths[c] - row[c].size() + kColumnGap, ' ');
            }
        }
        lines.push_back(std::move(line));
    }
}

}  // namespace

std::vector<Text> StatusReport(const QueryResult& result) {
    std::vector<Text> lines = ServerInfoLines(result.status);
    const TeamPlayers teams = PlayersByTeam(result.players, result.listed);
    lines.emplace_back();
    AppendTeam(IgiRoundsWonCaption(result.status), teams.igi, lines);
    lines.emplace_back();
    AppendTeam(ConspRoundsWonCaption(result.status), teams.consp, lines);
    return lines;
}
