/*
 * Turns the result of one server's query into a JSON object and that object into a single line of
 * bytes. StatusJson first lays down the full set of keys with null for what only an answer can
 * give, then replaces those nulls through the small helpers when the server answered. JsonLine is
 * a separate step that knows nothing of the keys: it serialises the object it is given and escapes
 * further control characters in the finished bytes. No state is kept between calls.
 */
#include "cli/StatusJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "base/IntegerText.h"
#include "program/CommandLine.h"
#include "query/ExitStatus.h"

namespace {

// An empty text becomes the empty string "", not null; null is kept for values that do not exist.
QJsonValue Json(const Text& text) {
    return ToUnicode(text);
}

// An exact comparison: "TAK" is true, and whatever else the server sends, "NIE" and an empty text
// included, is false.
QJsonValue Flag(const Text& value) {
    return value == "TAK";
}

QJsonObject Settings(const ServerStatus& status) {
    return {
        {QStringLiteral("name"), Json(status.reportedName)},
        {QStringLiteral("port"), Json(status.reportedPort)},
        {QStringLiteral("map"), Json(status.mapName)},
        {QStringLiteral("gameType"), Json(status.gameType)},
        {QStringLiteral("playerCount"), status.playerCount},
        {QStringLiteral("maxPlayers"), status.maxPlayers},
        {QStringLiteral("timeOnMap"), Json(status.timeOnMap)},
        {QStringLiteral("autoTeamBalance"), Flag(status.autoTeamBalance)},
        {QStringLiteral("dedicated"), Flag(status.dedicated)},
        {QStringLiteral("passwordProtected"), Flag(status.passwordProtected)},
    };
}

QJsonObject Player(const PlayerSlot& slot) {
    // The decoding writes the id as the decimal number it read.
    std::int32_t id = 0;
    // The return value is not looked at; id starts at 0 so that it is initialised whatever the
    // text holds.
    TryTextToInt(slot.id, id);
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("nick"), Json(slot.nick)},
        {QStringLiteral("kills"), Json(slot.kills)},
        {QStringLiteral("deaths"), Json(slot.deaths)},
        {QStringLiteral("ping"), Json(slot.ping)},
        {QStringLiteral("team"), Json(slot.team)},
    };
}

}  // namespace

QJsonObject StatusJson(const ServerAddress& server, const QueryResult& result) {
    const bool answered = result.outcome.answered();
    // Every top-level key is set here, so a reader of the JSON can rely on it being present. A new
    // key that needs an answer belongs here as null as well as in the block below.
    QJsonObject json{
        {QStringLiteral("server"),
         QJsonObject{
             {QStringLiteral("name"), server.name.empty() ? QJsonValue() : Json(server.name)},
             {QStringLiteral("host"), Json(server.host)},
             {QStringLiteral("port"), server.port},
         }},
        {QStringLiteral("status"), ExitStatusOf(result.outcome)},
        {QStringLiteral("error"), answered ? QJsonValue() : Json(result.outcome.problem)},
        {QStringLiteral("settings"), QJsonValue()},
        {QStringLiteral("roundsWon"), QJsonValue()},
        {QStringLiteral("players"), QJsonValue()},
    };
    if (answered) {
        json[QStringLiteral("settings")] = Settings(result.status);
        json[QStringLiteral("roundsWon")] = QJsonObject{
            {QStringLiteral("igi"), Json(result.status.igiRoundsWon)},
            {QStringLiteral("consp"), Json(result.status.conspRoundsWon)},
        };
        QJsonArray players;
        // Bounded by the number of players listed, not by the size of the container. An answering
        // server without players gives [], which differs from the null of one that did not answer.
        for (int g = 0; g < result.listed; ++g) {
            players.append(Player(result.players[static_cast<std::size_t>(g)]));
        }
        json[QStringLiteral("players")] = players;
    }
    return json;
}

QByteArray JsonLine(const QJsonObject& json) {
    // Compact output has no line breaks of its own, and JSON escapes those inside strings, so the
    // result stays on one line.
    const QByteArray compact = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // In UTF-8, DEL is the byte 7F and U+0080..U+009F are C2 80..C2 9F; no
    // other character contains those sequences, and outside strings JSON
    // has none of them, so they are replaced where they stand.
    QByteArray line;
    // Only a first guess: each escape is six bytes long in place of one or two, so the line may
    // still grow.
    line.reserve(compact.size());
    for (qsizetype i = 0; i < compact.size(); ++i) {
        // Plain char may be signed, and then a comparison with 0xC2 would never hold.
        const auto byte = static_cast<unsigned char>(compact[i]);
        unsigned codePoint = 0;
        if (byte == 0x7F) {
            codePoint = byte;
        } else if (byte == 0xC2 && i + 1 < compact.size() &&
                   static_cast<unsigned char>(compact[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(compact[i + 1]) >= 0x80) {
            codePoint = static_cast<unsigned char>(compact[++i]);
        } else {
            line += compact[i];
            continue;
        }
        line += "\\u00";
        line += QByteArray::number(codePoint, 16).rightJustified(2, '0');
    }
    return line;
}
