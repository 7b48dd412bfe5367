#pragma once

// The columns of both player grids, left to right. The address column is
// filled only while logged in, by the address lookup.
struct PlayerColumn {
    enum : int { Id, Nick, Kills, Deaths, Ping, Team, Address };
    static constexpr int kCount = Address + 1;
};
