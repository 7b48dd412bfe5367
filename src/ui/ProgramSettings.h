#pragma once

#include "ui/WidgetsOnly.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace ui {

// The window's own settings, those that outlive a run: the tray's
// notification switches and the player register's. They are kept in the
// system's standard place for a program's settings (on Linux
// ~/.config/zorbalin/zorbalin.conf, on Windows the registry), never in
// config.cfg, which belongs to the game's tools.
//
// Each setting is one row of a table (ProgramSettings.cpp): its name in the
// store and its value while none is stored. The names are those the store
// already holds on users' machines, so a row's name never changes; a new
// setting is a key and a row.
class ProgramSettings {
public:
    enum class Key {
        NotifyStoppedAnswering,
        NotifyAnswersAgain,
        NotifyPlayersJoined,
        RegisterEnabled,
        RegisterRetentionDays,
    };

    ProgramSettings();

    // The stored value, or the key's default while none is stored.
    QVariant get(Key key) const;
    // Stored at once, so that a choice survives a program that is killed.
    void set(Key key, const QVariant& value);

    // The key's name in the store.
    static QString nameOf(Key key);

private:
    QSettings m_store;
};

}  // namespace ui
