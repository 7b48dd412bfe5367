/*
 * Asks the administrator to confirm a kick or a ban and turns the answer into a request. Callers
 * go through ModerationBoxes::current(), which gives the installed replacement or else the real
 * boxes. The real ones build a ModerationBox on the stack, run it until it is accepted or
 * rejected, and read the reason and the limit from its fields before it is destroyed. One
 * constructor lays out both kinds, and a null m_limit marks the kick box from then on.
 */
#include "admin/ui/ModerationBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "ui/Dialogs.h"
#include "ui/QtText.h"

namespace {

QtModerationBoxes g_realBoxes;
// Null means that the real boxes answer. The pointer is not owned: an installed object has to stay
// alive until install() is called again.
ModerationBoxes* g_installed = nullptr;

// What a reason may hold: the register keeps it, the server never sees it.
constexpr int kLongestReason = 200;

QLabel* PlainLabel(const Text& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(ui::ToQt(text), parent);
    // A QLabel guesses the format by default, and a nick such as "<b>x</b>" would be drawn as rich
    // text instead of the characters the player chose.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The box runs its own event loop, as the program's message boxes do.
int RunBox(ModerationBox& box) {
    return box.exec();
}

}  // namespace

ModerationBoxes& ModerationBoxes::current() {
    return g_installed ? *g_installed : static_cast<ModerationBoxes&>(g_realBoxes);
}

void ModerationBoxes::install(ModerationBoxes* boxes) {
    g_installed = boxes;
}

std::optional<KickRequest> QtModerationBoxes::askKick(const ModeratedPlayer& player) {
    ModerationBox box(ModerationBox::Kind::Kick, player, ui::DialogOwner());
    // Closing the box by any way other than the confirm button or Return gives no request, so the
    // caller sends nothing.
    if (RunBox(box) != QDialog::Accepted) {
        return std::nullopt;
    }
    return KickRequest{.reason = box.reason()};
}

std::optional<BanRequest> QtModerationBoxes::askBan(const ModeratedPlayer& player) {
    ModerationBox box(ModerationBox::Kind::Ban, player, ui::DialogOwner());
    if (RunBox(box) != QDialog::Accepted) {
        return std::nullopt;
    }
    return BanRequest{.reason = box.reason(), .limit = box.limit()};
}

Text BanLimitCaption(reg::BanLimit limit) {
    switch (limit) {
        case reg::BanLimit::Permanent:
            return Tr("Moderation", "na stałe");
        case reg::BanLimit::Hour:
            return Tr("Moderation", "1 godzina");
        case reg::BanLimit::Day:
            return Tr("Moderation", "1 dzień");
        case reg::BanLimit::Week:
            return Tr("Moderation", "7 dni");
        case reg::BanLimit::Month:
            return Tr("Moderation", "30 dni");
    }
    // Reached only by a value outside the enumerators. Without a default label the compiler can
    // warn when a new limit has no caption here.
    return {};
}

ModerationBox::ModerationBox(Kind kind, const ModeratedPlayer& player, QWidget* owner)
    : QDialog(owner) {
    const bool ban = kind == Kind::Ban;
    setObjectName(ban ? QStringLiteral("banBox") : QStringLiteral("kickBox"));
    setWindowTitle(
        ui::ToQt(ban ? Tr("Moderation", "Zbanuj gracza") : Tr("Moderation", "Wyrzuć gracza")));

    auto* form = new QFormLayout;
    form->addRow(PlainLabel(Tr("Moderation", "Nick:"), "nickLabel", this),
                 PlainLabel(player.nick, "nick", this));
    form->addRow(PlainLabel(Tr("Moderation", "Numer:"), "numberLabel", this),
                 PlainLabel(IntToText(player.number), "number", this));
    form->addRow(PlainLabel(Tr("Moderation", "Drużyna:"), "teamLabel", this),
                 PlainLabel(player.team, "team", this));
    // An unknown address leaves the whole row out instead of showing an empty one.
    if (!player.address.empty()) {
        form->addRow(PlainLabel(Tr("Moderation", "Adres:"), "addressLabel", this),
                     PlainLabel(player.address, "address", this));
    }
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setMaxLength(kLongestReason);
    form->addRow(PlainLabel(Tr("Moderation", "Powód (opcjonalnie):"), "reasonLabel", this),
                 m_reason);
    if (ban) {
        m_limit = new QComboBox(this);
        m_limit->setObjectName(QStringLiteral("banLimit"));
        // Each item carries its limit as data beside the translated caption, so limit() does not
        // depend on the order or the wording of the list.
        for (reg::BanLimit limit : kBanLimits) {
            m_limit->addItem(ui::ToQt(BanLimitCaption(limit)), static_cast<int>(limit));
        }
        // The default is looked up by its data: with the present order Day is found at index 2,
        // and it stays the default if kBanLimits is reordered.
        m_limit->setCurrentIndex(m_limit->findData(static_cast<int>(reg::BanLimit::Day)));
        form->addRow(PlainLabel(Tr("Moderation", "Na jak długo:"), "banLimitLabel", this), m_limit);
    }

    m_confirm = new QPushButton(
        ui::ToQt(ban ? Tr("Moderation", "Zbanuj") : Tr("Moderation", "Wyrzuć")), this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setDefault(true);
    m_cancel = new QPushButton(ui::ToQt(Tr("Moderation", "Anuluj")), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise; Cancel would then take over
    // as the default button, and with it Return, while it has the focus.
    m_cancel->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    // Built on the dialog, this layout becomes the dialog's own and takes over the two layouts
    // added to it, so nothing here is deleted by hand.
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(form);
    whole->addLayout(buttons);

    setModal(true);
    m_reason->setFocus();
}

Text ModerationBox::reason() const {
    return ui::FromQt(m_reason->text());
}

reg::BanLimit ModerationBox::limit() const {
    // A kick box has no choice to read; Permanent is only a filler there, and askKick does not ask
    // for it.
    if (m_limit == nullptr) {
        return reg::BanLimit::Permanent;
    }
    // Reverses the cast to int made when the items were added, so the data must stay a BanLimit
    // value.
    return static_cast<reg::BanLimit>(m_limit->currentData().toInt());
}
