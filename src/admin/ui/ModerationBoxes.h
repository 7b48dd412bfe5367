#pragma once

#include "ui/WidgetsOnly.h"

#include <QDialog>

#include <optional>

#include "admin/Moderation.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The two boxes that ask before a kick and a ban. Each is modal the way the
// program's other boxes are: a nested event loop runs while it is open, so
// the poll and the other timers keep ticking behind it. Tests install their
// own implementation to answer them.
class ModerationBoxes {
public:
    virtual ~ModerationBoxes() = default;

    // None when the user cancelled.
    virtual std::optional<KickRequest> askKick(const ModeratedPlayer& player) = 0;
    virtual std::optional<BanRequest> askBan(const ModeratedPlayer& player) = 0;

    static ModerationBoxes& current();
    // Replaces the boxes; nullptr restores the real ones.
    static void install(ModerationBoxes* boxes);
};

// The real boxes, owned by the window the program's boxes belong to.
class QtModerationBoxes : public ModerationBoxes {
public:
    std::optional<KickRequest> askKick(const ModeratedPlayer& player) override;
    std::optional<BanRequest> askBan(const ModeratedPlayer& player) override;
};

// The time limits a ban box offers, in the order shown; a day is chosen
// first.
inline constexpr reg::BanLimit kBanLimits[] = {reg::BanLimit::Permanent, reg::BanLimit::Hour,
                                               reg::BanLimit::Day, reg::BanLimit::Week,
                                               reg::BanLimit::Month};
Text BanLimitCaption(reg::BanLimit limit);

// One box: the player named (nick, number, team, the address when known), an
// optional reason with the focus, for a ban the time limit, and the confirm
// button, which Return presses; Escape cancels.
class ModerationBox : public QDialog {
public:
    enum class Kind { Kick, Ban };

    ModerationBox(Kind kind, const ModeratedPlayer& player, QWidget* owner);

    QLineEdit* reasonField() const { return m_reason; }
    // None in a kick box.
    QComboBox* limitChoice() const { return m_limit; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    Text reason() const;
    reg::BanLimit limit() const;

private:
    QLineEdit* m_reason = nullptr;
    QComboBox* m_limit = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};
