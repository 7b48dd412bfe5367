#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/IntegerText.h"
#include "base/Text.h"

// Builds status replies the way the game server writes them: "\key\value"
// pairs, the server part in its fixed key order, then five pairs per player,
// then "\final\\queryid\1.1". Defaults describe a plausible server with no
// players; tests change what they look at.
class StatusReplyBuilder {
public:
    struct Player {
        Text nick{};
        Text kills = "0";
        Text deaths = "0";
        Text ping = "50";
        Text team = "0";
        Text key{};  // name key; empty means "player_<number of the player>"
    };

    StatusReplyBuilder()
        : m_serverPairs{
              {"gamename", "projectigi2r"},
              {"gamever", "1.0"},
              {"location", "0"},
              {"hostname", "Zorbalin test server"},
              {"hostport", "26001"},
              {"mapname", "Timberland"},
              {"gametype", "ctf"},
              {"numplayers", "0"},
              {"maxplayers", "16"},
              {"gamemode", "openplaying"},
              {"bwidth", "0"},
              {"maxout", "0"},
              {"uptime", "12:34:56"},
              {"timeleft", "17:05"},
              {"mapstat", "1"},
              {"timelimit", "20"},
              {"autobalance", "1"},
              {"teamdamage", "0"},
              {"sniper", "1"},
              {"bombrepos", "0"},
              {"specmode", "0"},
              {"pingmax", "1000"},
              {"plossmax", "100"},
              {"bwidth", "0"},
              {"maxout", "0"},
              {"dedicated", "1"},
              {"password", "0"},
              {"team_t0", "IGI"},
              {"team_t1", "Consp"},
              {"score_t0", "3"},
              {"score_t1", "2"},
          } {}

    // Sets the value of the first server pair with this key.
    StatusReplyBuilder& set(const Text& key, Text value) {
        for (auto& [pairKey, pairValue] : m_serverPairs) {
            if (pairKey == key) {
                pairValue = std::move(value);
                break;
            }
        }
        return *this;
    }

    // Appends a player; "numplayers" follows the number of players unless
    // countSays() fixes it.
    StatusReplyBuilder& addPlayer(Player player) {
        m_players.push_back(std::move(player));
        return *this;
    }

    // Adds `count` players "Gracz<i>" with a kills, deaths and ping of their own.
    StatusReplyBuilder& addPlayers(int count) {
        for (int i = 0; i < count; ++i) {
            const auto n = IntToText(m_players.size());
            addPlayer({.nick = "Gracz" + n,
                       .kills = n,
                       .deaths = IntToText(i % 7),
                       .ping = IntToText(40 + i),
                       .team = IntToText(i % 2)});
        }
        return *this;
    }

    StatusReplyBuilder& countSays(Text count) {
        m_count = std::move(count);
        return *this;
    }

    // Leaves out the closing "\final\\queryid\1.1".
    StatusReplyBuilder& withoutTrailer() {
        m_trailer = false;
        return *this;
    }

    // The reply as split at "\": element 0 is the empty text before the first
    // backslash, then keys at odd and values at even positions.
    std::vector<Text> elements() const {
        std::vector<Text> out{Text()};
        for (const auto& [key, value] : m_serverPairs) {
            out.push_back(key);
            out.push_back(key == "numplayers" ? count() : value);
        }
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            const Player& p = m_players[i];
            const auto n = IntToText(i);
            for (const auto& piece :
                 {p.key.empty() ? "player_" + n : p.key, p.nick, "frags_" + n, p.kills,
                  "deaths_" + n, p.deaths, "ping_" + n, p.ping, "team_" + n, p.team}) {
                out.push_back(piece);
            }
        }
        if (m_trailer) {
            for (const char* piece : {"final", "", "queryid", "1.1"}) {
                out.emplace_back(piece);
            }
        }
        return out;
    }

    Text build() const { return join(elements()); }

    // The reply made of the first `count` elements only, as a datagram that
    // the server cut short would be.
    Text buildFirst(std::size_t count) const {
        auto all = elements();
        all.resize(count);
        return join(all);
    }

    // Elements joined with "\"; splitting the result gives them back as long as
    // the last two are not both empty.
    static Text join(const std::vector<Text>& elements) {
        Text out;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0) {
                out += '\\';
            }
            out += elements[i];
        }
        return out;
    }

private:
    Text count() const { return m_count.value_or(IntToText(m_players.size())); }

    std::vector<std::pair<Text, Text>> m_serverPairs;
    std::vector<Player> m_players;
    std::optional<Text> m_count;
    bool m_trailer = true;
};
