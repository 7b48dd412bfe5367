#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "ui/Dialogs.h"

// Stands in for the modal boxes while alive: records every box and answers
// questions from a queue (Yes when it is empty). `whileOpen` runs inside each
// box, where the real box would run its nested event loop.
class ScriptedDialogs : public ui::Dialogs {
public:
    enum class Kind { Message, Question, Error };
    struct Shown {
        Kind kind;
        Text caption;
        Text text;
    };

    ScriptedDialogs() { ui::Dialogs::install(this); }
    ~ScriptedDialogs() override { ui::Dialogs::install(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void message(const Text& text) override { open(Kind::Message, ui::ApplicationTitle(), text); }
    bool warningYesNo(const Text& caption, const Text& text) override {
        open(Kind::Question, caption, text);
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void error(const Text& text) override { open(Kind::Error, ui::ApplicationTitle(), text); }

    std::vector<Text> texts(Kind kind) const {
        std::vector<Text> result;
        for (const Shown& box : shown) {
            if (box.kind == kind) {
                result.push_back(box.text);
            }
        }
        return result;
    }
    std::vector<Text> messages() const { return texts(Kind::Message); }
    std::vector<Text> errors() const { return texts(Kind::Error); }

    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::function<void()> whileOpen;

private:
    void open(Kind kind, const Text& caption, const Text& text) {
        shown.push_back({kind, caption, text});
        if (whileOpen) {
            whileOpen();
        }
    }
};
