#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "admin/AdminConsole.h"
#include "admin/ModerationSink.h"
#include "base/Failure.h"
#include "base/Text.h"

// A console with no channel and no window, as a program that logs in by
// itself would give the administration core: each command is answered from
// a queue of reply contents (none once it is empty), the status from another.
class TestConsole : public AdminConsole {
public:
    // What sent() records for a status query.
    static constexpr const char* kStatus = "(status)";

    bool loggedIn() const override { return signedIn; }
    std::optional<Text> aimForUser() override {
        ++aimed;
        return unreachable;
    }
    void aim() override {
        ++aimed;
        if (unreachable) {
            throw Failure(*unreachable);
        }
    }
    void command(const Text& text, const std::function<void(const Text& content)>& reply) override {
        sent.push_back(text);
        for (const Text& content : late) {
            reply(content);
        }
        late.clear();
        if (answers.empty()) {
            return;
        }
        const std::vector<Text> contents = answers.front();
        answers.pop_front();
        for (const Text& content : contents) {
            reply(content);
        }
    }
    void drain() override {
        ++drained;
        late.clear();
    }
    Text status() override {
        sent.push_back(kStatus);
        if (statuses.empty()) {
            return Text();
        }
        const Text reply = statuses.front();
        statuses.pop_front();
        return reply;
    }

    bool signedIn = true;
    // When set, the server cannot be reached, for this reason.
    std::optional<Text> unreachable;
    int aimed = 0;
    std::vector<Text> sent;
    std::deque<std::vector<Text>> answers;
    std::deque<Text> statuses;
    // Replies of an earlier exchange still on their way: read with the next
    // command's unless drained first.
    std::vector<Text> late;
    int drained = 0;
};

// Keeps what the core reports.
class TestSink : public ModerationSink {
public:
    void line(const Text& text) override { lines.push_back(text); }
    void attention(const Text& text) override { attentions.push_back(text); }

    std::vector<Text> lines;
    std::vector<Text> attentions;
};
