// The kick and ban boxes as real widgets: what they name, where the focus
// is, which key confirms and which cancels, and the time limits offered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "admin/ui/ModerationBoxes.h"
#include "ui/QtText.h"

namespace {

// The nick mixes an ampersand, angle brackets and Polish letters, so the tests notice if a box
// escapes, strips or wrongly decodes what a player calls himself.
const ModeratedPlayer kBolek{
    .nick = PL("Bolek & <Łoś>"), .number = 7, .team = "Consp", .address = "10.0.0.7"};

QString Shown(const QDialog& box, const char* name) {
    const auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

class ModerationBoxTest : public testing::Test {
protected:
    // Waits until the window is active, not merely shown: QApplication::focusWidget() is null
    // while no window of the program has the focus, and the tests below read it or send keys to
    // it. It returns void because the ASSERT macros need that.
    void open(ModerationBox& box) {
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    }
};

}  // namespace

TEST_F(ModerationBoxTest, TheKickBoxNamesThePlayerAndReturnConfirmsWithTheReason) {
    ModerationBox box(ModerationBox::Kind::Kick, kBolek, nullptr);
    open(box);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Wyrzuć gracza"));
    EXPECT_EQ(Shown(box, "nick"), QString::fromUtf8("Bolek & <Łoś>"));
    // text() gives back the raw string whatever the format, so the comparison above can't tell
    // whether "<Łoś>" would be drawn or swallowed as a tag; the format is checked for that.
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("nick"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(Shown(box, "number"), QStringLiteral("7"));
    EXPECT_EQ(Shown(box, "team"), QStringLiteral("Consp"));
    EXPECT_EQ(Shown(box, "address"), QStringLiteral("10.0.0.7"));
    // A kick has no duration: limitChoice() is null for this kind, so callers must check it before
    // use.
    EXPECT_EQ(box.limitChoice(), nullptr);
    EXPECT_EQ(box.confirmButton()->text(), QString::fromUtf8("Wyrzuć"));
    EXPECT_EQ(QApplication::focusWidget(), box.reasonField()) << "the reason has the focus";

    QTest::keyClicks(box.reasonField(), QString::fromUtf8("wyzwiska na czacie"));
    QTest::keyClick(box.reasonField(), Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.reason(), PL("wyzwiska na czacie"));
}

TEST_F(ModerationBoxTest, EscapeCancelsAndAnEmptyReasonIsAllowed) {
    struct Case {
        const char* why;
        Qt::Key key;
        QDialog::DialogCode result;
    };
    const Case cases[] = {
        {"Escape cancels", Qt::Key_Escape, QDialog::Rejected},
        {"Return with no reason confirms", Qt::Key_Return, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        // Both keys are tried on both kinds, each time in a new box, so no result or text carries
        // over from one case to the next.
        for (ModerationBox::Kind kind : {ModerationBox::Kind::Kick, ModerationBox::Kind::Ban}) {
            ModerationBox box(kind, kBolek, nullptr);
            open(box);
            QTest::keyClick(QApplication::focusWidget(), c.key);
            EXPECT_EQ(box.result(), c.result) << c.why;
            EXPECT_EQ(box.reason(), "") << c.why;
        }
    }
}

TEST_F(ModerationBoxTest, TheBanBoxOffersTheTimeLimitsADayFirst) {
    ModerationBox box(ModerationBox::Kind::Ban,
                      {.nick = "Bolek", .number = 7, .team = "IGI", .address = ""}, nullptr);
    open(box);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Zbanuj gracza"));
    EXPECT_EQ(box.confirmButton()->text(), QStringLiteral("Zbanuj"));
    EXPECT_EQ(Shown(box, "address"), QStringLiteral("<none>")) << "no address known, none shown";
    QComboBox* limits = box.limitChoice();
    ASSERT_NE(limits, nullptr);
    QStringList captions;
    for (int i = 0; i < limits->count(); ++i) {
        captions << limits->itemText(i);
    }
    EXPECT_EQ(captions, (QStringList{QString::fromUtf8("na stałe"), QStringLiteral("1 godzina"),
                                     QString::fromUtf8("1 dzień"), QStringLiteral("7 dni"),
                                     QStringLiteral("30 dni")}));
    // Day is preselected though it stands third, at index 2. This has to be read before the loop
    // below changes the choice.
    EXPECT_EQ(box.limit(), reg::BanLimit::Day);
    EXPECT_EQ(QApplication::focusWidget(), box.reasonField());

    // Runs parallel to the captions above: index 3 is "7 dni" there and Week here. A limit added
    // or moved in the box must change in both lists.
    const reg::BanLimit order[] = {reg::BanLimit::Permanent, reg::BanLimit::Hour,
                                   reg::BanLimit::Day, reg::BanLimit::Week, reg::BanLimit::Month};
    for (int i = 0; i < limits->count(); ++i) {
        limits->setCurrentIndex(i);
        EXPECT_EQ(box.limit(), order[i]) << i;
    }
    // The loop ended on Month, so Week is chosen anew; limit() must still report it once Return
    // has closed the box.
    limits->setCurrentIndex(3);
    QTest::keyClick(box.reasonField(), Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.limit(), reg::BanLimit::Week);
}
