#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "base/IntegerText.h"
#include "support/FormFixture.h"
#include "support/StatusReplyBuilder.h"

// The real window after start-up, with helpers for the administration area:
// framed replies, an accepted login, a poll of a given reply and a server pick.
class AdminFixture : public FormFixture {
protected:
    // A reply as the server frames it: 24 characters of header, the content,
    // 4 characters of trailer.
    static Text framed(const Text& content) { return Text(24, 'h') + content + "tttt"; }

    // Any 65-character answer accepts a login.
    static Text loginAccepted() { return Text(65, 'L'); }

    // Logs in with `password` through the real handler and an accepting answer.
    void logIn(const Text& password = "haslo") {
        form->password.setText(password);
        channel->queueReceive(loginAccepted());
        form->loginClicked();
    }

    // One status poll tick whose single receive takes `reply`; `after` are the
    // receives that follow it (the address lookup's, while logged in), then
    // the channel falls silent.
    void poll(const StatusReplyBuilder& reply, const std::vector<Text>& after = {}) {
        channel->queueReceive(reply.build()).queueReceives(after);
        form->pollTick();
        EXPECT_EQ(channel->pendingReceives(), 0u) << "the poll left receives unread";
    }

    // A status reply listing the given players; player i gets the id i unless
    // `ids` names its id (the name key's number), and team IGI when i is even.
    static StatusReplyBuilder listing(const std::vector<Text>& nicks,
                                      const std::vector<Text>& ids = {}) {
        StatusReplyBuilder reply;
        for (std::size_t i = 0; i < nicks.size(); ++i) {
            StatusReplyBuilder::Player player{.nick = nicks[i], .team = IntToText(i % 2)};
            if (i < ids.size()) {
                player.key = "player_" + ids[i];
            }
            reply.addPlayer(player);
        }
        return reply;
    }

    // Types `text` into `widget` key by key, letters outside ASCII included.
    static void type(QWidget* widget, const QString& text) {
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_A, QString(ch), Qt::NoModifier);
        }
    }

    // The user picks server `index` from the drop-down list.
    void pick(int index) { Q_EMIT form->serverChoice.comboBox()->activated(index); }

    // Runs the event loop until `done` holds or `limitMs` pass; the
    // milliseconds `clock` shows then, or -1 when `done` never held.
    static qint64 runUntil(const std::function<bool()>& done, const QElapsedTimer& clock,
                           int limitMs = 3000) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done() ? clock.elapsed() : -1;
    }

    std::vector<Text> sentTo(const Text& host, std::int32_t port) const {
        std::vector<Text> texts;
        for (const auto& s : channel->sent()) {
            if (s.host == host && s.port == port) {
                texts.push_back(s.datagram);
            }
        }
        return texts;
    }
};
