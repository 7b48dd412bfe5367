// Every caption, header and label fits its control at the window's fixed
// geometry, in each language: each text is measured with the font metrics
// of the widget that shows it, against the room the fixed form gives it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "admin/ui/ModerationBoxes.h"
#include "base/Translation.h"
#include "channel/SocketFailure.h"
#include "register/PlayerRegister.h"
#include "register/ui/RegisterWindow.h"
#include "status/PlayerColumns.h"
#include "status/StatusPresentation.h"
#include "translation/LanguageFixture.h"
#include "ui/QtText.h"

namespace {

class Fit : public LanguageWindow {
protected:
    QWidget* control(const char* name) const {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The width the text takes in the widget's font.
    static int Advance(const QWidget* w, const QString& text) {
        return QFontMetrics(w->font()).horizontalAdvance(text);
    }

    void expectFits(const char* what, int needed, int room) {
        EXPECT_LE(needed, room) << what << ": " << needed << " px in " << room << " px";
    }
};

// Labels size themselves to their text (the widths in the form's geometry
// were the original font's); the room is what the fixed form leaves them up
// to the next control on their right, or the window's edge.
struct LabelRoom {
    const char* name;
    const char* next;  // nullptr: the window's edge
};

}  // namespace

TEST_P(Fit, LabelsFitTheirPlaces) {
    const LabelRoom labels[] = {
        {"Label3", "t2"},    {"Label4", "t2"},    {"Label5", "t2"},
        {"Label6", nullptr}, {"Label7", "Edit9"}, {"Label8", "Button8"},
    };
    for (const LabelRoom& l : labels) {
        auto* label = qobject_cast<QLabel*>(control(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        const int edge = l.next != nullptr ? control(l.next)->x() : form->width();
        expectFits(l.name, Advance(label, label->text()), edge - label->x());
    }
    // The rounds won grow over the free strip above their grid.
    poll(StatusReplyBuilder().set("score_t0", "9999").set("score_t1", "9999"));
    for (const char* name : {"Label1", "Label2"}) {
        auto* label = qobject_cast<QLabel*>(control(name));
        ASSERT_NE(label, nullptr) << name;
        expectFits(name, Advance(label, label->text()), form->igiGrid.widget()->width());
    }
}

TEST_P(Fit, ButtonsAndCheckBoxesFitTheirCaptions) {
    // A push button's text sits inside its frame and margins; both captions of
    // the pause button are measured.
    for (const char* name :
         {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8"}) {
        auto* button = qobject_cast<QPushButton*>(control(name));
        ASSERT_NE(button, nullptr) << name;
        const int frame =
            button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        expectFits(name, Advance(button, button->text()) + 2 * frame + margin, button->width());
        if (std::string(name) == "Button2") {
            const QString paused = ui::ToQt(Tr("MainWindow", "Start"));
            expectFits("Button2 paused", Advance(button, paused) + 2 * frame + margin,
                       button->width());
        }
    }
    // A check box's caption follows its indicator and the spacing after it.
    for (const char* name : {"CheckBox1", "CheckBox2"}) {
        auto* box = qobject_cast<QCheckBox*>(control(name));
        ASSERT_NE(box, nullptr) << name;
        const int indicator =
            box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
            box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        expectFits(name, indicator + Advance(box, box->text()), box->width());
    }
}

TEST_P(Fit, PlayerColumnHeadersFitTheirColumns) {
    for (const char* name : {"t", "t2"}) {
        auto* table = qobject_cast<QTableView*>(control(name));
        ASSERT_NE(table, nullptr) << name;
        const QHeaderView* header = table->horizontalHeader();
        for (int c = 0; c < PlayerColumn::kCount; ++c) {
            const QString title = ui::ToQt(PlayerColumnTitle(c));
            // The header sections are padded by 2 px on each side.
            expectFits(qPrintable(title), Advance(header, title) + 4, table->columnWidth(c));
        }
    }
}

TEST_P(Fit, FixedInformationLinesWrapNoMoreThanTheOriginals) {
    // The memo has no scroll bars and wraps a line too long for it; some of
    // the Polish lines already wrap in its width. A translated line fits the
    // memo's row, or is no wider than its original.
    QPlainTextEdit* memo = form->serverInfo.edit();
    const int room = memo->width() - 2 * memo->frameWidth() -
                     2 * static_cast<int>(memo->document()->documentMargin());
    struct Line {
        const char* context;
        const char* source;
        bool flag;  // followed by TAK or NIE
    };
    const Line lines[] = {
        {"StatusInfo", "Info o serwerze:", false},
        {"StatusInfo", "Auto równoważenie drużyn: ", true},
        {"StatusInfo", "Serwer dedykowany: ", true},
        {"StatusInfo", "Chroniony hasłem: ", true},
        {"StatusPoll", "Wystąpił błąd połączenia! Ponawiam(%1)", false},
        {"StatusPoll", "Prawdopodobnie nastąpił crash serwera", false},
    };
    for (const Line& line : lines) {
        for (const char* flag : {"TAK", "NIE"}) {
            const Text original =
                WithArg(cp1250::FromUtf8(line.source), "5") + (line.flag ? flag : "");
            const Text shown = WithArg(Tr(line.context, line.source), "5") +
                               (line.flag ? Tr("StatusInfo", flag) : Text());
            expectFits(cp1250::ToUtf8(shown).c_str(), Advance(memo, ui::ToQt(shown)),
                       std::max(room, Advance(memo, ui::ToQt(original))));
        }
    }
}

// The register's window and the kick and ban boxes lay themselves out: at
// the size they open with, no button, check box or label is squeezed below
// what its text needs, on any tab.
TEST_P(Fit, TheRegistersWindowAndTheModerationBoxesFitTheirTexts) {
    const auto squeezed = [this](QWidget* top) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisible()) {
                continue;
            }
            auto* label = qobject_cast<QLabel*>(w);
            const bool measured = qobject_cast<QAbstractButton*>(w) != nullptr ||
                                  (label != nullptr && !label->wordWrap());
            if (measured) {
                expectFits(
                    qPrintable(w->objectName() + QLatin1Char(' ') + w->property("text").toString()),
                    w->sizeHint().width(), w->width());
            }
        }
    };
    reg::PlayerRegister playerRegister(std::filesystem::path(folder.path()) / "register.sqlite");
    RegisterWindow window(
        playerRegister, [] { return reg::WallClock::now(); },
        [] { return reg::RegisterServer{.host = "127.0.0.1", .port = 26001, .name = "Alfa"}; }, {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Its texts never widen it past what it opens with, which a small
    // laptop's screen holds.
    expectFits("the register's window, wide", window.minimumSizeHint().width(), 980);
    expectFits("the register's window, high", window.minimumSizeHint().height(), 620);
    for (int tab = 0; tab < window.tabs->count(); ++tab) {
        window.tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        squeezed(&window);
    }
    const ModeratedPlayer player{.nick = PL("Żółw_z_bardzo_długim_nickiem"),
                                 .number = 12,
                                 .team = "Consp",
                                 .address = "10.0.0.7"};
    for (const ModerationBox::Kind kind : {ModerationBox::Kind::Kick, ModerationBox::Kind::Ban}) {
        ModerationBox box(kind, player, form.get());
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        squeezed(&box);
    }
}

// Every language built into the program, an added one too.
INSTANTIATE_TEST_SUITE_P(Language, Fit, testing::ValuesIn(ProgramLanguages()), LanguageName);
