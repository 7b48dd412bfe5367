/*
 * Maps each setting key to a row of a constant table and reads or writes the QSettings store under
 * that row's name. Lookups index the table by the key's numeric value, and get and set share
 * nameOf, so both address the same entry. The order of the table is checked at compile time.
 */
#include "ui/ProgramSettings.h"

#include <cstddef>
#include <variant>

namespace ui {
namespace {

using Key = ProgramSettings::Key;

struct Setting {
    Key key;
    const char* name;  // ASCII, as QSettings wants its keys
    std::variant<bool, int> byDefault;
};

// One row per key, in the order of the keys.
constexpr Setting kSettings[] = {
    {Key::NotifyStoppedAnswering, "notifications/stoppedAnswering", true},
    {Key::NotifyAnswersAgain, "notifications/answersAgain", true},
    {Key::NotifyPlayersJoined, "notifications/playersJoined", false},
    // The register's own defaults (reg::RegisterSettings).
    {Key::RegisterEnabled, "register/enabled", true},
    {Key::RegisterRetentionDays, "register/retentionDays", 90},
};

// RowOf indexes by key without searching, so a row out of place would give another key's name and
// default. A new last key must replace RegisterRetentionDays here.
constexpr bool HasOneRowPerKeyInOrder() {
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        if (static_cast<std::size_t>(kSettings[i].key) != i) {
            return false;
        }
    }
    return std::size(kSettings) == static_cast<std::size_t>(Key::RegisterRetentionDays) + 1;
}
static_assert(HasOneRowPerKeyInOrder());

const Setting& RowOf(Key key) {
    return kSettings[static_cast<std::size_t>(key)];
}

}  // namespace

ProgramSettings::ProgramSettings()
    : m_store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zorbalin"),
              QStringLiteral("zorbalin")) {}

QVariant ProgramSettings::get(Key key) const {
    // The visit keeps the row's type: true becomes a bool QVariant, 90 an int.
    const QVariant byDefault =
        std::visit([](auto value) { return QVariant(value); }, RowOf(key).byDefault);
    return m_store.value(nameOf(key), byDefault);
}

void ProgramSettings::set(Key key, const QVariant& value) {
    m_store.setValue(nameOf(key), value);
    m_store.sync();
}

QString ProgramSettings::nameOf(Key key) {
    return QString::fromLatin1(RowOf(key).name);
}

}  // namespace ui
