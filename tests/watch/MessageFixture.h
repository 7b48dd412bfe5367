#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <string>

#include "watch/Messages.h"

// What the tests of the messages and of the destinations that build them
// share: a server that answers with two players, the moment they speak of,
// and readers of what was built.

inline QJsonObject Object(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

inline std::string Utf8(const QJsonValue& value) {
    return value.toString().toStdString();
}

inline PlayerSlot Player(const char* id, const Text& nick, const char* team) {
    return {.id = id, .nick = nick, .kills = "0", .deaths = "0", .ping = "50", .team = team};
}

inline WatchedServer Answering() {
    WatchedServer state;
    state.shown = WatchShown::Answering;
    ServerStatus status;
    status.reportedName = PL("Łódź [PL]");
    status.mapName = "Sandstorm";
    status.playerCount = 2;
    status.maxPlayers = 16;
    status.timeOnMap = "12:46";
    state.lastStatus = status;
    state.players = {Player("1", "*Zorba*_", "IGI"), Player("2", "@everyone", "Consp")};
    return state;
}

inline const ServerAddress kServer{.host = "10.0.0.7", .port = 26005, .name = PL("Serwer Łódź")};
inline const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(3) +
    std::chrono::minutes(31) + std::chrono::seconds(51);

// A header of the request (an OutgoingRequest, a Delivery), or "(none)".
template <class Request>
std::string Header(const Request& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) {
            return value;
        }
    }
    return "(none)";
}
