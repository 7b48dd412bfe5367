/*
 * Wraps QMenu and QAction so that opening a menu or clicking an item runs a stored handler through
 * DispatchEvent, which keeps exceptions out of Qt. The Qt objects belong to their Qt parents and
 * the wrappers hold plain pointers to them, so each connection uses the wrapper's m_receiver as
 * context and ends with the wrapper.
 */
#include "ui/PopupMenu.h"

#include <QAction>
#include <QMenu>

#include "ui/Dispatch.h"
#include "ui/QtText.h"

namespace ui {

PopupMenu::PopupMenu(QWidget* parent, const char* name) : m_menu(new QMenu(parent)) {
    m_menu->setObjectName(QString::fromLatin1(name));
    QObject::connect(m_menu, &QMenu::aboutToShow, &m_receiver, [this] {
        // Tested when the signal comes, so the handler may be set or replaced after construction.
        if (m_onOpen) {
            DispatchEvent(m_onOpen);
        }
    });
}

PopupMenu::~PopupMenu() = default;  // the menu belongs to its parent widget

void PopupMenu::popup(const QPoint& globalPos) {
    m_menu->popup(globalPos);
}

MenuItem::MenuItem(PopupMenu& menu, const char* name, const Text& caption)
    : m_action(new QAction(menu.menu())) {
    m_action->setObjectName(QString::fromLatin1(name));
    menu.menu()->addAction(m_action);
    setCaption(caption);
    QObject::connect(m_action, &QAction::triggered, &m_receiver, [this] {
        if (m_onClick) {
            DispatchEvent(m_onClick);
        }
    });
}

MenuSeparator::MenuSeparator(PopupMenu& menu, const char* name)
    : m_action(menu.menu()->addSeparator()) {
    m_action->setObjectName(QString::fromLatin1(name));
}

bool MenuItem::visible() const {
    return m_action->isVisible();
}

void MenuItem::setVisible(bool visible) {
    m_action->setVisible(visible);
}

bool MenuItem::enabled() const {
    return m_action->isEnabled();
}

void MenuItem::setEnabled(bool enabled) {
    m_action->setEnabled(enabled);
}

void MenuItem::setCaption(const Text& caption) {
    // The unchanged text is kept, so caption() never returns doubled ampersands.
    m_caption = caption;
    m_action->setText(displayText(caption));
}

QString MenuItem::displayText(const Text& caption) {
    QString shown = ToQt(caption);
    // Qt paints "&&" as one ampersand: "A & B" is passed as "A && B" and reads as written.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

}  // namespace ui
