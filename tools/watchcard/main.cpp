// zorbalin-watch-card OUT.png: two status cards, one server answering and one
// down, built by DiscordCard() as zorbalin-watch sends them and drawn the way
// Discord's dark theme shows an embed (a coloured bar on the left, the title,
// the description, the fields three to a row, the footer with the time). It
// draws from the card's JSON, not from the facts, so the picture shows what
// the program really sends. Run on the offscreen platform.
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "watch/Messages.h"

namespace {

using namespace std::chrono_literals;

// Discord's dark theme.
const QColor kBackground(0x31, 0x33, 0x38);
const QColor kEmbed(0x2b, 0x2d, 0x31);
const QColor kHeading(0xf2, 0xf3, 0xf5);
const QColor kText(0xdb, 0xde, 0xe1);
const QColor kMuted(0x94, 0x9b, 0xa4);
const QColor kBadge(0x58, 0x65, 0xf2);

// Sizes in pixels. An embed starts at 16 + 56 = 72 and ends at 512, which leaves 48 of the 560
// free on the right.
constexpr int kWidth = 560;
constexpr int kMargin = 16;
constexpr int kEmbedWidth = 440;
constexpr int kPadding = 12;
constexpr int kBar = 4;

// A fixed clock for both cards, so the picture does not depend on the day it is made. Author() has
// the same 20:31 written out by hand; change them together.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + 20h + 31min + 51s;

// Kills, deaths and ping are the same for everyone; the cards vary only id, nick and team.
PlayerSlot Player(const char* id, const Text& nick, const char* team) {
    return {.id = id, .nick = nick, .kills = "0", .deaths = "0", .ping = "50", .team = team};
}

std::string AnsweringCard() {
    static const ServerAddress server{
        .host = "10.0.0.7", .port = 26001, .name = PL("Łódź [PL] Covert Strike")};
    WatchedServer state;
    state.shown = WatchShown::Answering;
    ServerStatus status;
    status.reportedName = PL("Łódź [PL] | wszystkie mapy");
    status.mapName = "Sandstorm";
    // Set by hand to match the five players listed below; nothing here derives one from the other.
    status.playerCount = 5;
    status.maxPlayers = 16;
    status.timeOnMap = "12:46";
    state.lastStatus = status;
    // The underscore in Kowal_ski is a markdown character, so this nick shows whether escaping and
    // Shown() fit together.
    state.players = {Player("1", "Zorba", "IGI"), Player("2", PL("Kowal_ski"), "IGI"),
                     Player("3", "Anya", "IGI"), Player("4", "Priboi", "Consp"),
                     Player("5", PL("Żmija"), "Consp")};
    return DiscordCard({server, state, kNow, 2s});
}

// Leaves the last status and the player list at their defaults.
std::string DownCard() {
    static const ServerAddress server{.host = "10.0.0.8", .port = 26001, .name = "Night Ops"};
    WatchedServer state;
    state.shown = WatchShown::Down;
    return DiscordCard({server, state, kNow, 95s});
}

// Discord's markdown as it shows: the escaping backslashes go.
QString Shown(const QJsonValue& value) {
    // Takes a backslash with the character after it and keeps that character: "a\_b" becomes
    // "a_b", and two backslashes become one. A lone backslash at the end stays.
    static const QRegularExpression kEscaped(QStringLiteral(R"(\\(.))"));
    return value.toString().replace(kEscaped, QStringLiteral("\\1"));
}

// Sized in pixels, not points, so the layout does not follow the screen's resolution. Where DejaVu
// Sans is missing Qt picks another font, and lines may wrap differently.
QFont Font(int pixels, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws text wrapped to the width at (x, y), its top; gives the height used.
int Paragraph(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
              int x, int y, int width) {
    // Set before measuring, because boundingRect() uses the painter's current font.
    painter.setFont(font);
    painter.setPen(colour);
    // The height of 10000 is just room to grow; the width decides where lines break.
    const QRect bounds =
        painter.boundingRect(QRect(x, y, width, 10000), Qt::TextWordWrap | Qt::AlignLeft, text);
    painter.drawText(bounds, Qt::TextWordWrap | Qt::AlignLeft, text);
    return bounds.height();
}

// One embed, its top at y; gives its height. On a scrap picture it only
// measures.
int Embed(QPainter& painter, const QJsonObject& embed, int x, int y) {
    // 440 - 4 - 24 = 412 pixels for text. A third of that gives columns of 137, whose text wraps
    // at 129 to leave a gap of 8.
    const int inner = kEmbedWidth - kBar - 2 * kPadding;
    const int left = x + kBar + kPadding;
    // The running top of the next block; a block adds its height and the gap below it.
    int at = y + kPadding;
    at += Paragraph(painter, Shown(embed[QStringLiteral("title")]), Font(16, true), kHeading, left,
                    at, inner) +
          6;
    at += Paragraph(painter, Shown(embed[QStringLiteral("description")]), Font(14, false), kText,
                    left, at, inner) +
          8;
    const QJsonArray fields = embed[QStringLiteral("fields")].toArray();
    const int column = inner / 3;
    for (int row = 0; row < fields.size(); row += 3) {
        int tallest = 0;
        // The last row may be short: five fields make a row of three and a row of two.
        for (int i = row; i < std::min<int>(row + 3, static_cast<int>(fields.size())); ++i) {
            // Columns restart with the row, so field 4, in the row that starts at 3, stands in
            // column 1.
            const int fieldX = left + (i - row) * column;
            int height = Paragraph(painter, Shown(fields[i][QStringLiteral("name")]),
                                   Font(14, true), kHeading, fieldX, at, column - 8);
            // The value starts 2 pixels below the name, where height is still the name's alone. A
            // name and a value of 17 each make a cell of 36.
            height += 2 + Paragraph(painter, Shown(fields[i][QStringLiteral("value")]),
                                    Font(14, false), kText, fieldX, at + height + 2, column - 8);
            // The row is as high as its tallest cell, so a value that wraps does not run into the
            // next row.
            tallest = std::max(tallest, height);
        }
        at += tallest + 8;
    }
    const QJsonObject footer = embed[QStringLiteral("footer")].toObject();
    // Without a footer the time is left out as well, even if the card has a timestamp.
    if (!footer.isEmpty()) {
        const QDateTime answered =
            QDateTime::fromString(embed[QStringLiteral("timestamp")].toString(), Qt::ISODate);
        // Shown in UTC, so the machine's time zone does not change the picture.
        const QString when = answered.toUTC().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        at +=
            Paragraph(painter, Shown(footer[QStringLiteral("text")]) + QStringLiteral(" • ") + when,
                      Font(12, false), kMuted, left, at + 2, inner) +
            2;
    }
    // The last block has already added its own gap, so the bottom padding is cut from 12 to 8.
    return at - y + kPadding - 4;
}

// The webhook's name line above its messages, as Discord shows a message
// from an app.
int Author(QPainter& painter, int y) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2e, 0xcc, 0x71));
    painter.drawEllipse(QRect(kMargin, y, 40, 40));
    painter.setFont(Font(20, true));
    painter.setPen(Qt::white);
    painter.drawText(QRect(kMargin, y, 40, 40), Qt::AlignCenter, QStringLiteral("Z"));
    const int x = kMargin + 56;
    painter.setFont(Font(16, true));
    painter.setPen(kHeading);
    const QString name = QStringLiteral("zorbalin-watch");
    // Given a point, drawText() takes y as the baseline; given a rectangle, as for the badge, it
    // places the text inside.
    painter.drawText(x, y + 16, name);
    // Measured in the font the name was drawn with, so the badge follows the name's real width.
    const int nameWidth = QFontMetrics(Font(16, true)).horizontalAdvance(name);
    const QRect badge(x + nameWidth + 6, y + 2, 34, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadge);
    painter.drawRoundedRect(badge, 3, 3);
    painter.setFont(Font(11, true));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("APP"));
    painter.setFont(Font(12, false));
    painter.setPen(kMuted);
    painter.drawText(badge.right() + 8, y + 15, QStringLiteral("dziś o 20:31"));
    // Less than the circle's 40, so the first embed begins beside the circle and not below it. It
    // stays clear because embeds start at 72 and the circle ends at 56.
    return 24;
}

// Run twice by main(): once to learn the height, once for the real picture. Both runs need the
// same cards and width.
void Draw(QPainter& painter, const std::vector<std::string>& cards, int& height) {
    int y = kMargin;
    y += Author(painter, y);
    for (const std::string& card : cards) {
        // Takes the first embed of the message. Qt gives empty values for what is missing, so a
        // card that does not parse draws an empty box, not an error.
        const QJsonObject embed = QJsonDocument::fromJson(QByteArray::fromStdString(card))
                                      .object()[QStringLiteral("embeds")]
                                      .toArray()
                                      .first()
                                      .toObject();
        const int x = kMargin + 56;
        // Measured first on a scrap picture, then drawn on its background.
        QImage scrap(1, 1, QImage::Format_ARGB32);
        // One pixel is enough, since text measures the same whatever the size of the image and
        // painting outside it is dropped.
        QPainter measure(&scrap);
        const int embedHeight = Embed(measure, embed, x, y);
        measure.end();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(x, y, kEmbedWidth, embedHeight), 4, 4);
        painter.fillPath(shape, kEmbed);
        painter.save();
        // Clips the square bar to the rounded corners. The restore below lifts the clip before the
        // text is drawn.
        painter.setClipPath(shape);
        // The card holds the colour as one whole number, red in the highest byte: 3066993 is
        // 0x2ecc71. fromRgb() makes it opaque.
        painter.fillRect(
            QRect(x, y, kBar, embedHeight),
            QColor::fromRgb(static_cast<QRgb>(embed[QStringLiteral("color")].toInt())));
        painter.restore();
        Embed(painter, embed, x, y);
        y += embedHeight + 10;
    }
    // Takes back the gap of 10 added after the last embed, so the bottom margin equals the top
    // one.
    height = y + kMargin - 10;
}

}  // namespace

int main(int argc, char** argv) {
    // Made before the arguments are counted, because Qt removes its own options, such as
    // -platform, from argc and argv. It also has to exist before fonts are used.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: zorbalin-watch-card OUT.png\n", stderr);
        return 64;
    }
    const std::vector<std::string> cards = {AnsweringCard(), DownCard()};
    int height = 0;
    {
        // A first pass for the height alone; this image is thrown away.
        QImage scrap(kWidth, 2000, QImage::Format_ARGB32);
        QPainter painter(&scrap);
        Draw(painter, cards, height);
    }
    QImage picture(kWidth, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background has to be filled before drawing.
    picture.fill(kBackground);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Draw(painter, cards, height);
    // Ends painting before the image is saved.
    painter.end();
    // Qt picks the format from the file name's ending, so an ending it does not know fails here
    // just as an unwritable path does.
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "zorbalin-watch-card: %s: not written\n", argv[1]);
        return 73;
    }
    return 0;
}
