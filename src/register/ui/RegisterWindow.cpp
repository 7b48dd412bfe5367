/*
 * Shows the player register in four tabs, players, bans, traffic and journal, above a row of
 * settings. A tab is filled when it is opened or refreshed, mostly through column lists that give
 * a table both its header and its cells. Choosing a player leads through showPlayer() to his
 * aliases, sessions, bans and note; m_noteNick and m_savedNote say whose note the editor holds and
 * what was last stored. m_listing and m_journal keep what the last refresh read, and unbanning and
 * export work from them. The server's ban listing and the unban itself go through the callbacks in
 * m_banActions.
 */
#include "register/ui/RegisterWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "register/ActionsCsv.h"
#include "register/BanHow.h"
#include "register/ui/TrafficChart.h"
#include "ui/Dialogs.h"
#include "ui/ProgramSettings.h"
#include "ui/QtText.h"

namespace {

using reg::WallTime;

// Whole seconds, the fraction cut: 1.9 s gives 1. The callers hand the result to
// fromSecsSinceEpoch(), which counts from 1970 UTC, so WallTime has to share that epoch.
qint64 UnixSeconds(WallTime at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// With no zone given, fromSecsSinceEpoch() makes a local time, so the tables follow the clock of
// the user's machine, cut to the minute.
QString ShownTime(WallTime at) {
    return QDateTime::fromSecsSinceEpoch(UnixSeconds(at))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Leftover seconds are dropped and hours are not folded into days: 93784 s is 1563 minutes, shown
// as "26 h 03 min". The minutes are padded to two digits.
QString ShownDuration(std::chrono::seconds played) {
    const qint64 minutes = played.count() / 60;
    return QStringLiteral("%1 h %2 min")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The address stays in the title even when the name is known, so two servers of the same name can
// be told apart in the lists and the journal.
QString ServerTitle(const reg::RegisterServer& s) {
    const QString where = ui::ToQt(s.host) + QLatin1Char(':') + QString::number(s.port);
    return s.name.empty() ? where
                          : ui::ToQt(s.name) + QStringLiteral(" (") + where + QLatin1Char(')');
}

// A table's column as the window shows it: its title, and what its cell
// shows of one row. The header and the cells come from the one list.
template <class Row>
struct ShownColumn {
    Text title;
    // A plain function pointer, so a column's lambda can capture nothing: whatever the cell shows
    // has to come from the row itself or from free functions.
    QString (*cell)(const Row&);
};

template <class Row>
using ShownColumns = std::vector<ShownColumn<Row>>;

// The number of columns is fixed here from the list, so SetRow() has to be given the same list
// later. Selection is one whole row at a time, which is why the rest of the window can ask for
// currentRow() and read any column of it.
template <class Row>
QTableWidget* MakeTable(QWidget* parent, const char* name, const ShownColumns<Row>& columns) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const ShownColumn<Row>& column : columns) {
        titles << ui::ToQt(column.title);
    }
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    return table;
}

// The row has to exist already, as setItem() does not add one. The table takes ownership of the
// new item and deletes the one it replaces. Sorting is left off in these tables, so a row keeps
// its index while its cells are being set.
template <class Row>
void SetRow(QTableWidget* table, int row, const ShownColumns<Row>& columns, const Row& shown) {
    for (std::size_t column = 0; column < columns.size(); ++column) {
        table->setItem(row, static_cast<int>(column),
                       new QTableWidgetItem(columns[column].cell(shown)));
    }
}

// Every row anew, one per element.
template <class Row>
void SetRows(QTableWidget* table, const ShownColumns<Row>& columns, const std::vector<Row>& rows) {
    // Rows that remain keep their selection although their text is about to change, so a caller
    // that cares which row is chosen has to choose again afterwards, as refreshPlayers() does.
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SetRow(table, static_cast<int>(row), columns, rows[row]);
    }
}

// Columns as wide as what they show, up to a bound that keeps a long reply
// from pushing the others out of sight.
void FitColumns(QTableWidget* table) {
    // In pixels: a column that needs 500 gets 320, one that needs 90 keeps its 90. The last column
    // still stretches over the width that is left.
    constexpr int kWidest = 320;
    table->resizeColumnsToContents();
    for (int column = 0; column < table->columnCount(); ++column) {
        table->setColumnWidth(column, std::min(table->columnWidth(column), kWidest));
    }
}

// A ban without an end time is one for good, and words take the place of the date.
QString BanUntil(const reg::BanRecord& ban) {
    return ban.until ? ShownTime(*ban.until) : ui::ToQt(Tr("RegisterWindow", "na stałe"));
}

// A ban's `how` as the file holds it, in words.
QString ShownHow(const Text& how) {
    return ui::ToQt(reg::HowInWords(how));
}

// liftedHow serves two states. For a ban that needs attention it follows the state after a colon;
// for a lifted one it stands in brackets after the time, and either part is left out when the
// record lacks it.
QString BanStateName(const reg::BanRecord& ban) {
    switch (ban.state) {
        case reg::BanState::Unconfirmed:
            return ui::ToQt(Tr("RegisterWindow", "niepotwierdzony"));
        case reg::BanState::Active:
            return ui::ToQt(Tr("RegisterWindow", "aktywny"));
        case reg::BanState::NeedsAttention:
            return ui::ToQt(Tr("RegisterWindow", "wymaga uwagi")) + QStringLiteral(": ") +
                   ShownHow(ban.liftedHow);
        case reg::BanState::Lifted:
            return ui::ToQt(Tr("RegisterWindow", "zdjęty")) +
                   (ban.liftedAt ? QLatin1Char(' ') + ShownTime(*ban.liftedAt) : QString()) +
                   (ban.liftedHow.empty()
                        ? QString()
                        : QStringLiteral(" (") + ShownHow(ban.liftedHow) + QLatin1Char(')'));
    }
    // The switch has no default, which lets a compiler name a state it misses; a value outside the
    // enum ends here as an empty text.
    return {};
}

// The columns of each table. A function, not a constant: the titles are
// translated when the window is made.

// "Gracze": the players found. The nick is the first column: the one
// chosenNick() reads; the last address the second, which its context menu
// marks.
constexpr int kNickColumn = 0;
constexpr int kLastAddressColumn = 1;
// The aliases' shared address, which their context menu marks.
constexpr int kSharedAddressColumn = 1;

// The order matters beyond the looks: kNickColumn and kLastAddressColumn are places in this list,
// and the text of those cells is read back as the nick and the address to work on. Moving a column
// means changing its constant, and both cells have to show the bare value with nothing added.
ShownColumns<reg::PlayerSummary> PlayerColumns() {
    using P = reg::PlayerSummary;
    return {
        {Tr("RegisterWindow", "Nick"), [](const P& p) { return ui::ToQt(p.nick); }},
        {Tr("RegisterWindow", "Ostatni adres"), [](const P& p) { return ui::ToQt(p.lastAddress); }},
        {Tr("RegisterWindow", "Pierwszy raz"), [](const P& p) { return ShownTime(p.firstSeen); }},
        {Tr("RegisterWindow", "Ostatnio"), [](const P& p) { return ShownTime(p.lastSeen); }},
        {Tr("RegisterWindow", "Sesje"), [](const P& p) { return QString::number(p.sessions); }},
        {Tr("RegisterWindow", "Czas gry"), [](const P& p) { return ShownDuration(p.played); }},
        {Tr("RegisterWindow", "Zabicia"), [](const P& p) { return QString::number(p.kills); }},
        {Tr("RegisterWindow", "Śmierci"), [](const P& p) { return QString::number(p.deaths); }},
    };
}

// The address has to stay at kSharedAddressColumn, since chosenAddress() reads it back from the
// cell for the context menu.
ShownColumns<reg::Alias> AliasColumns() {
    using A = reg::Alias;
    return {
        {Tr("RegisterWindow", "Nick"), [](const A& a) { return ui::ToQt(a.nick); }},
        {Tr("RegisterWindow", "Wspólny adres"), [](const A& a) { return ui::ToQt(a.address); }},
        {Tr("RegisterWindow", "Ostatnio"), [](const A& a) { return ShownTime(a.lastSeen); }},
    };
}

ShownColumns<reg::SessionRecord> SessionColumns() {
    using S = reg::SessionRecord;
    return {
        {Tr("RegisterWindow", "Serwer"), [](const S& s) { return ServerTitle(s.server); }},
        {Tr("RegisterWindow", "Od"), [](const S& s) { return ShownTime(s.start); }},
        {Tr("RegisterWindow", "Do"),
         [](const S& s) {
             // An open session shows the word for "still going" in place of its end, whatever time
             // the record carries there.
             return s.open ? ui::ToQt(Tr("RegisterWindow", "trwa")) : ShownTime(s.end);
         }},
        {Tr("RegisterWindow", "Nr"), [](const S& s) { return QString::number(s.playerNumber); }},
        {Tr("RegisterWindow", "Drużyna"), [](const S& s) { return ui::ToQt(s.team); }},
        {Tr("RegisterWindow", "Zabicia"), [](const S& s) { return ui::ToQt(s.kills); }},
        {Tr("RegisterWindow", "Śmierci"), [](const S& s) { return ui::ToQt(s.deaths); }},
        {Tr("RegisterWindow", "Ping"), [](const S& s) { return ui::ToQt(s.ping); }},
    };
}

// The bans of the chosen player, under his sessions.
ShownColumns<reg::BanRecord> PlayerBanColumns() {
    using B = reg::BanRecord;
    return {
        {Tr("RegisterWindow", "Kiedy"), [](const B& b) { return ShownTime(b.at); }},
        {Tr("RegisterWindow", "Adres"), [](const B& b) { return ui::ToQt(b.address); }},
        {Tr("RegisterWindow", "Powód"), [](const B& b) { return ui::ToQt(b.reason); }},
        {Tr("RegisterWindow", "Do kiedy"), [](const B& b) { return BanUntil(b); }},
        {Tr("RegisterWindow", "Stan"), [](const B& b) { return BanStateName(b); }},
    };
}

// A row of "Bany": an entry of the server's listing with what the register
// knows of its address, or a ban of the register the listing does not show.
struct BanRow {
    std::optional<int> number;  // none: not in the listing
    Text address;
    // Points into the vector of records that refreshBans() holds while it fills the table. The
    // cells take their text at once, so the pointer is not needed after SetRow() returns.
    const reg::BanRecord* record = nullptr;  // none: the register knows nothing of it
};

ShownColumns<BanRow> BanColumns() {
    // What the register knows is empty for an entry it knows nothing of.
    using R = BanRow;
    return {
        {Tr("RegisterWindow", "Nr"),
         [](const R& r) { return r.number ? QString::number(*r.number) : QString(); }},
        {Tr("RegisterWindow", "Adres"), [](const R& r) { return ui::ToQt(r.address); }},
        {Tr("RegisterWindow", "Nick"),
         [](const R& r) { return r.record ? ui::ToQt(r.record->nick) : QString(); }},
        {Tr("RegisterWindow", "Powód"),
         [](const R& r) { return r.record ? ui::ToQt(r.record->reason) : QString(); }},
        {Tr("RegisterWindow", "Kto"),
         [](const R& r) { return r.record ? ui::ToQt(r.record->who) : QString(); }},
        {Tr("RegisterWindow", "Kiedy"),
         [](const R& r) { return r.record ? ShownTime(r.record->at) : QString(); }},
        {Tr("RegisterWindow", "Do kiedy"),
         [](const R& r) { return r.record ? BanUntil(*r.record) : QString(); }},
        {Tr("RegisterWindow", "Stan"),
         [](const R& r) { return r.record ? BanStateName(*r.record) : QString(); }},
    };
}

// The journal's choice of kinds, beside one kind by its place in
// reg::kActionKinds.
constexpr int kEveryKind = -1;
// Both special values are negative, so neither can be mistaken for a place in reg::kActionKinds,
// which counts from 0.
constexpr int kAllButGreetings = -2;

// The journal: a cell shows the reply's start on one line; the export has
// it all.
QString ShownReply(const Text& reply) {
    constexpr qsizetype kShownReply = 200;
    // One character more than the bound is taken, so that the length test below can tell a reply
    // that goes on from one that ends right there: 200 plain characters are shown whole, 201 are
    // cut to 200 and get the ellipsis.
    QString shown = ui::ToQt(reply.substr(0, kShownReply + 1));
    // The pair goes first: were the single '\n' replaced before it, the '\r' would be left behind
    // in the cell. The marks are longer than the breaks they replace, so the length is measured
    // after both replacements.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" ⏎ "));
    shown.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
    if (shown.size() > kShownReply) {
        shown = shown.left(kShownReply) + QStringLiteral("…");
    }
    return shown;
}

// Who sent it; a rule's action says that a rule did it, and which.
QString ShownWho(const Text& who) {
    if (const std::optional<Text> rule = reg::RuleOfWho(who)) {
        return ui::ToQt(WithArg(Tr("RegisterWindow", "reguła %1"), *rule));
    }
    return ui::ToQt(who);
}

ShownColumns<reg::ActionRecord> JournalColumns() {
    using A = reg::ActionRecord;
    return {
        {Tr("RegisterWindow", "Kiedy"), [](const A& a) { return ShownTime(a.action.at); }},
        {Tr("RegisterWindow", "Serwer"), [](const A& a) { return ServerTitle(a.server); }},
        {Tr("RegisterWindow", "Rodzaj"),
         [](const A& a) { return ui::ToQt(reg::ActionKindName(a.action.kind)); }},
        {Tr("RegisterWindow", "Komenda"), [](const A& a) { return ui::ToQt(a.action.command); }},
        {Tr("RegisterWindow", "Powód"), [](const A& a) { return ui::ToQt(a.action.reason); }},
        {Tr("RegisterWindow", "Kto"), [](const A& a) { return ShownWho(a.action.who); }},
        {Tr("RegisterWindow", "Odpowiedź"), [](const A& a) { return ShownReply(a.action.reply); }},
    };
}

}  // namespace

// The clock and the current server are taken as functions and asked at each use, so the window
// follows both while it is open. The functions in banActions may be empty: they are tested before
// they are called.
RegisterWindow::RegisterWindow(reg::PlayerRegister& playerRegister,
                               std::function<reg::WallTime()> now,
                               std::function<reg::RegisterServer()> currentServer,
                               BanTabActions banActions)
    : m_register(playerRegister),
      m_now(std::move(now)),
      m_currentServer(std::move(currentServer)),
      m_banActions(std::move(banActions)) {
    setObjectName(QStringLiteral("RegisterWindow"));
    setWindowTitle(ui::ToQt(Tr("RegisterWindow", "Rejestr graczy")));
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("registerTabs"));
    // The order has to match the Tab values, which showNick() and showTab() use as tab indexes and
    // refreshTab() gets back as a number. The first tab added becomes the current one and sends
    // currentChanged; as that signal is connected further down, building the window refreshes
    // nothing.
    tabs->addTab(makePlayersTab(), ui::ToQt(Tr("RegisterWindow", "Gracze")));
    tabs->addTab(makeBansTab(), ui::ToQt(Tr("RegisterWindow", "Bany")));
    tabs->addTab(makeTrafficTab(), ui::ToQt(Tr("RegisterWindow", "Ruch")));
    tabs->addTab(makeJournalTab(), ui::ToQt(Tr("RegisterWindow", "Dziennik")));
    layout->addWidget(tabs, 1);
    layout->addWidget(makeSettingsRow());
    // The ban listing is the server's: it is asked for when the tab is
    // opened and on "Odśwież", never behind the user's back.
    QObject::connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) { refreshTab(tab); });
    resize(980, 620);
}

RegisterWindow::~RegisterWindow() = default;

// Closing the window hides it, so a note typed but not saved is kept here, before the base class
// has its turn. Without a changed note keepNote() returns at once.
void RegisterWindow::hideEvent(QHideEvent* event) {
    keepNote();
    QWidget::hideEvent(event);
}

// Two ways lead to the details on the right. A click in the list reaches showPlayer() through the
// selection signal; typing in the search calls refreshPlayers(), which refills the list with its
// signals blocked and calls showPlayer() itself. The end of the method sets the state for no
// player chosen.
QWidget* RegisterWindow::makePlayersTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(
        ui::ToQt(Tr("RegisterWindow", "Szukaj (część nicka lub początek adresu):")), page);
    playerSearch = new QLineEdit(page);
    playerSearch->setObjectName(QStringLiteral("playerSearch"));
    searchLabel->setBuddy(playerSearch);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(playerSearch, 1);
    layout->addLayout(searchRow);

    auto* split = new QSplitter(Qt::Horizontal, page);
    // The splitter's order from left to right is that of the addWidget() calls: the list here, the
    // details once they are complete.
    playerList = MakeTable(split, "playerList", PlayerColumns());
    split->addWidget(playerList);

    auto* details = new QWidget(split);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(
        new QLabel(ui::ToQt(Tr("RegisterWindow", "Inne nicki z tych samych adresów")), details));
    aliasList = MakeTable(details, "aliasList", AliasColumns());
    detailsLayout->addWidget(aliasList, 1);
    detailsLayout->addWidget(new QLabel(ui::ToQt(Tr("RegisterWindow", "Sesje")), details));
    sessionList = MakeTable(details, "sessionList", SessionColumns());
    detailsLayout->addWidget(sessionList, 2);
    detailsLayout->addWidget(new QLabel(ui::ToQt(Tr("RegisterWindow", "Bany")), details));
    playerBanList = MakeTable(details, "playerBanList", PlayerBanColumns());
    detailsLayout->addWidget(playerBanList, 1);
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(ui::ToQt(Tr("RegisterWindow", "Notatka")), details), 1);
    exemptNick = new QCheckBox(ui::ToQt(Tr("RegisterWindow", "Bez automatyki")), details);
    exemptNick->setObjectName(QStringLiteral("exemptNick"));
    exemptNick->setToolTip(ui::ToQt(Tr("RegisterWindow",
                                       "Reguły zorbalin-watch nigdy nie działają wobec tego "
                                       "nicka: nie ostrzegają go, nie wyrzucają ani nie banują.")));
    noteRow->addWidget(exemptNick);
    detailsLayout->addLayout(noteRow);
    note = new QPlainTextEdit(details);
    note->setObjectName(QStringLiteral("playerNote"));
    note->setMaximumHeight(70);
    detailsLayout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    saveNoteButton = new QPushButton(ui::ToQt(Tr("RegisterWindow", "Zapisz notatkę")), details);
    saveNoteButton->setObjectName(QStringLiteral("saveNoteButton"));
    noteStatus = new QLabel(details);
    noteStatus->setObjectName(QStringLiteral("noteStatus"));
    forgetButton = new QPushButton(ui::ToQt(Tr("RegisterWindow", "Zapomnij gracza")), details);
    forgetButton->setObjectName(QStringLiteral("forgetButton"));
    buttons->addWidget(saveNoteButton);
    buttons->addWidget(noteStatus, 1);
    buttons->addWidget(forgetButton);
    detailsLayout->addLayout(buttons);
    split->addWidget(details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    QObject::connect(playerSearch, &QLineEdit::textChanged, this, [this] { refreshPlayers(); });
    QObject::connect(playerList, &QTableWidget::itemSelectionChanged, this,
                     [this] { showPlayer(chosenNick()); });
    QObject::connect(saveNoteButton, &QPushButton::clicked, this, [this] { keepNote(); });
    // textChanged comes from setPlainText() and clear() as well as from typing. Comparing with
    // m_savedNote tells an edit from a note just loaded, which is why showPlayer() sets
    // m_savedNote before it fills the editor: the other way round, a loaded note would light the
    // button and be called unsaved.
    QObject::connect(note, &QPlainTextEdit::textChanged, this, [this] {
        const bool edited = !m_noteNick.empty() && ui::FromQt(note->toPlainText()) != m_savedNote;
        saveNoteButton->setEnabled(edited);
        if (edited) {
            noteStatus->setText(ui::ToQt(Tr("RegisterWindow", "Zmiany niezapisane")));
        }
    });
    QObject::connect(forgetButton, &QPushButton::clicked, this, [this] { forgetChosenPlayer(); });
    // toggled comes from setChecked() too, so code that merely shows the mark has to block the
    // box's signals, or it would write to the register. The mark goes to m_noteNick, the player
    // whose details are shown, and with no player the handler does nothing.
    QObject::connect(exemptNick, &QCheckBox::toggled, this, [this](bool exempt) {
        if (m_noteNick.empty()) {
            return;
        }
        m_register.setNickExempt(m_noteNick, exempt, m_now());
        if (!m_register.available()) {
            // Nothing was kept: the box shows what the register holds.
            QSignalBlocker quiet(exemptNick);
            // !exempt is the state before the click. Without the blocker this call would come back
            // into the handler as a second change and write again.
            exemptNick->setChecked(!exempt);
            noteStatus->setText(ui::ToQt(
                Tr("RegisterWindow",
                   "Nie zapisano zmiany: rejestr graczy jest wyłączony lub niedostępny.")));
        }
    });
    // An address is marked from the table that shows it, on its row's
    // context menu.
    const auto addressAction = [this](QTableWidget* table, int column, const char* name) {
        auto* action = new QAction(table);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setToolTip(ui::ToQt(Tr(
            "RegisterWindow", "Reguły zorbalin-watch nie działają wobec nikogo z tego adresu.")));
        // With this policy the table offers its own actions as the context menu, so adding the
        // action is enough and no menu has to be built.
        table->setContextMenuPolicy(Qt::ActionsContextMenu);
        table->addAction(action);
        // The action speaks of the chosen row's address, so its text, mark and enabled state are
        // set anew whenever the selection moves. The lambda holds the action itself and not the
        // member, which is assigned after this returns.
        QObject::connect(table, &QTableWidget::itemSelectionChanged, this,
                         [this, action, table, column] { showAddressMark(action, table, column); });
        // triggered, unlike toggled, is not sent by setChecked(). showAddressMark() can therefore
        // set the mark without blocking signals and without reaching markAddress().
        QObject::connect(action, &QAction::triggered, this,
                         [this, action, table, column] { markAddress(action, table, column); });
        return action;
    };
    exemptLastAddress = addressAction(playerList, kLastAddressColumn, "exemptLastAddress");
    exemptSharedAddress = addressAction(aliasList, kSharedAddressColumn, "exemptSharedAddress");
    saveNoteButton->setEnabled(false);
    forgetButton->setEnabled(false);
    exemptNick->setEnabled(false);
    // Nothing chosen yet: both disabled, and the file not opened for it.
    showAddressMark(exemptLastAddress, playerList, kLastAddressColumn);
    showAddressMark(exemptSharedAddress, aliasList, kSharedAddressColumn);
    return page;
}

QWidget* RegisterWindow::makeBansTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    banList = MakeTable(page, "banList", BanColumns());
    layout->addWidget(banList, 1);
    banStatus = new QLabel(page);
    banStatus->setObjectName(QStringLiteral("banStatus"));
    banStatus->setWordWrap(true);
    layout->addWidget(banStatus);
    auto* buttons = new QHBoxLayout;
    refreshBansButton = new QPushButton(ui::ToQt(Tr("RegisterWindow", "Odśwież")), page);
    refreshBansButton->setObjectName(QStringLiteral("refreshBansButton"));
    unbanButton = new QPushButton(ui::ToQt(Tr("RegisterWindow", "Odbanuj")), page);
    unbanButton->setObjectName(QStringLiteral("unbanButton"));
    buttons->addWidget(refreshBansButton);
    buttons->addStretch(1);
    buttons->addWidget(unbanButton);
    layout->addLayout(buttons);
    QObject::connect(refreshBansButton, &QPushButton::clicked, this, [this] { refreshBans(); });
    QObject::connect(unbanButton, &QPushButton::clicked, this, [this] { unbanChosen(); });
    // m_listing runs parallel to the first rows of the table. With three entries listed, rows 0 to
    // 2 stand for them and can be lifted if they carry a number, while row 3 and those after it
    // come from the register alone and have nothing on the server's list to remove.
    QObject::connect(banList, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = banList->currentRow();
        unbanButton->setEnabled(row >= 0 && row < static_cast<int>(m_listing.size()) &&
                                m_listing[static_cast<std::size_t>(row)].number.has_value());
    });
    unbanButton->setEnabled(false);
    return page;
}

QWidget* RegisterWindow::makeTrafficTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* choices = new QHBoxLayout;
    trafficServer = new QComboBox(page);
    trafficServer->setObjectName(QStringLiteral("trafficServer"));
    trafficRange = new QComboBox(page);
    trafficRange->setObjectName(QStringLiteral("trafficRange"));
    // The item's data is the number of days, which refreshTraffic() turns into hours; the text can
    // be translated freely as nothing reads it back.
    trafficRange->addItem(ui::ToQt(Tr("RegisterWindow", "24 godziny")), 1);
    trafficRange->addItem(ui::ToQt(Tr("RegisterWindow", "7 dni")), 7);
    trafficRange->addItem(ui::ToQt(Tr("RegisterWindow", "30 dni")), 30);
    choices->addWidget(trafficServer, 1);
    choices->addWidget(trafficRange);
    layout->addLayout(choices);
    trafficChart = new TrafficChart(page);
    trafficChart->setObjectName(QStringLiteral("trafficChart"));
    layout->addWidget(trafficChart, 3);
    layout->addWidget(new QLabel(
        ui::ToQt(Tr("RegisterWindow", "Średnia liczba graczy według dnia tygodnia i godziny")),
        page));
    // Rows are days starting with Monday, columns are hours from 0. refreshTraffic() puts the
    // value at [day][hour] into the cell of the same indexes, so the titles below have to follow
    // the order of reg::WeekHours.
    busiestHours = new QTableWidget(static_cast<int>(reg::kDaysPerWeek),
                                    static_cast<int>(reg::kHoursPerDay), page);
    busiestHours->setObjectName(QStringLiteral("busiestHours"));
    busiestHours->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const std::array<Text, reg::kDaysPerWeek> days = {
        Tr("RegisterWindow", "pn"),  Tr("RegisterWindow", "wt"), Tr("RegisterWindow", "śr"),
        Tr("RegisterWindow", "czw"), Tr("RegisterWindow", "pt"), Tr("RegisterWindow", "sob"),
        Tr("RegisterWindow", "nd")};
    QStringList dayTitles;
    for (const Text& d : days) {
        dayTitles << ui::ToQt(d);
    }
    busiestHours->setVerticalHeaderLabels(dayTitles);
    QStringList hours;
    for (std::size_t h = 0; h < reg::kHoursPerDay; ++h) {
        hours << QString::number(h);
    }
    busiestHours->setHorizontalHeaderLabels(hours);
    busiestHours->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(busiestHours, 2);
    // activated comes from the user's choice and not from setCurrentIndex(), clear() or addItem().
    // That lets refreshTraffic() rebuild this very box through fillServerChoices() without
    // starting itself again; currentIndexChanged would loop. The journal's boxes are connected the
    // same way.
    QObject::connect(trafficServer, &QComboBox::activated, this, [this] { refreshTraffic(); });
    QObject::connect(trafficRange, &QComboBox::activated, this, [this] { refreshTraffic(); });
    return page;
}

QWidget* RegisterWindow::makeJournalTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* filters = new QHBoxLayout;
    journalServer = new QComboBox(page);
    journalServer->setObjectName(QStringLiteral("journalServer"));
    // Every kind, every kind but the greetings (most of the rows once the
    // greeting is on), or one kind.
    journalKind = new QComboBox(page);
    journalKind->setObjectName(QStringLiteral("journalKind"));
    journalKind->addItem(ui::ToQt(Tr("RegisterWindow", "Wszystkie rodzaje")), kEveryKind);
    journalKind->addItem(ui::ToQt(Tr("RegisterWindow", "Bez powitań")), kAllButGreetings);
    // A kind is known by its place in reg::kActionKinds, not by the enum's value. refreshJournal()
    // compares the item's data with the same index, so the two loops have to run over the same
    // array.
    for (std::size_t i = 0; i < reg::kActionKinds.size(); ++i) {
        journalKind->addItem(ui::ToQt(reg::ActionKindName(reg::kActionKinds[i])),
                             static_cast<int>(i));
    }
    journalFilter = new QLineEdit(page);
    journalFilter->setObjectName(QStringLiteral("journalFilter"));
    journalFilter->setPlaceholderText(
        ui::ToQt(Tr("RegisterWindow", "Szukaj w komendach i odpowiedziach")));
    exportButton = new QPushButton(ui::ToQt(Tr("RegisterWindow", "Eksportuj CSV…")), page);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    filters->addWidget(journalServer);
    filters->addWidget(journalKind);
    filters->addWidget(journalFilter, 1);
    filters->addWidget(exportButton);
    layout->addLayout(filters);
    journalList = MakeTable(page, "journalList", JournalColumns());
    layout->addWidget(journalList, 1);
    QObject::connect(journalServer, &QComboBox::activated, this, [this] { refreshJournal(); });
    QObject::connect(journalKind, &QComboBox::activated, this, [this] { refreshJournal(); });
    QObject::connect(journalFilter, &QLineEdit::textChanged, this, [this] { refreshJournal(); });
    QObject::connect(exportButton, &QPushButton::clicked, this, [this] { exportClicked(); });
    return page;
}

QWidget* RegisterWindow::makeSettingsRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widgets get their values from the register before their signals are connected at the
    // end, so building the row does not count as an edit and saves nothing.
    const reg::RegisterSettings& s = m_register.settings();
    registerEnabled = new QCheckBox(ui::ToQt(Tr("RegisterWindow", "Prowadź rejestr graczy")), row);
    registerEnabled->setObjectName(QStringLiteral("registerEnabled"));
    registerEnabled->setChecked(s.enabled);
    auto* daysLabel =
        new QLabel(ui::ToQt(Tr("RegisterWindow", "Sesje, adresy i dziennik przez (dni):")), row);
    retentionDays = new QSpinBox(row);
    retentionDays->setObjectName(QStringLiteral("retentionDays"));
    // The range goes first: a spin box starts with 0 to 99 and would clamp a larger value, so 180
    // days set before it would become 99.
    retentionDays->setRange(reg::RegisterSettings::kFewestDays, reg::RegisterSettings::kMostDays);
    retentionDays->setValue(s.retentionDays);
    daysLabel->setBuddy(retentionDays);
    fileLabel = new QLabel(row);
    fileLabel->setObjectName(QStringLiteral("registerFile"));
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // u8string() gives UTF-8 whatever encoding the system's paths use, which is what FromUtf8()
    // takes. The cast is needed because its characters are char8_t in C++20.
    fileLabel->setText(ui::ToQt(WithArg(
        Tr("RegisterWindow", "Plik: %1"),
        cp1250::FromUtf8(reinterpret_cast<const char*>(m_register.file().u8string().c_str())))));
    layout->addWidget(registerEnabled);
    layout->addWidget(daysLabel);
    layout->addWidget(retentionDays);
    layout->addWidget(fileLabel, 1);
    QObject::connect(registerEnabled, &QCheckBox::toggled, this, [this] { settingsEdited(); });
    QObject::connect(retentionDays, &QSpinBox::valueChanged, this, [this] { settingsEdited(); });
    return row;
}

// Starts from the settings the register holds, so that a field without a widget here keeps its
// value. The change goes to the running register first and then to the program's settings, from
// which LoadRegisterSettings() reads it.
void RegisterWindow::settingsEdited() {
    reg::RegisterSettings s = m_register.settings();
    s.enabled = registerEnabled->isChecked();
    s.retentionDays = retentionDays->value();
    m_register.setSettings(s);
    SaveRegisterSettings(s);
}

// Brings the window up with this nick searched for and chosen. Changing the tab or the text
// refreshes the list through their signals, but neither sends one when it already has that value;
// the direct refreshPlayers() covers a window that stood there with the same search.
void RegisterWindow::showNick(const Text& nick) {
    tabs->setCurrentIndex(Players);
    playerSearch->setText(ui::ToQt(nick));
    refreshPlayers();
    // The search matches parts of nicks too, so the exact one is looked for among the rows: a
    // search for "ace" may list "spacer" above it. When no row has the nick, this loop chooses
    // nothing.
    for (int row = 0; row < playerList->rowCount(); ++row) {
        if (ui::FromQt(playerList->item(row, kNickColumn)->text()) == nick) {
            playerList->selectRow(row);
            break;
        }
    }
    show();
    raise();
    activateWindow();
}

// setCurrentIndex() on the tab already open sends no signal, so that case refreshes directly. In
// the other case currentChanged does it, and a direct call on top would ask the server for its ban
// listing twice.
void RegisterWindow::showTab(Tab tab) {
    if (tabs->currentIndex() == tab) {
        refreshTab(tab);
    } else {
        tabs->setCurrentIndex(tab);
    }
    show();
    raise();
    activateWindow();
}

void RegisterWindow::refreshTab(int tab) {
    switch (tab) {
        case Players:
            refreshPlayers();
            break;
        case Bans:
            refreshBans();
            break;
        case Traffic:
            refreshTraffic();
            break;
        case Journal:
            refreshJournal();
            break;
        default:
            break;
    }
}

// The current row can outlast the selection, as clearSelection() leaves the current cell where it
// is. An empty selection therefore counts as no player chosen, even with a valid row.
Text RegisterWindow::chosenNick() const {
    const int row = playerList->currentRow();
    if (row < 0 || playerList->item(row, kNickColumn) == nullptr ||
        playerList->selectedItems().isEmpty()) {
        return {};
    }
    return ui::FromQt(playerList->item(row, kNickColumn)->text());
}

// The chosen player is remembered by nick and not by row, since a new search can move him or drop
// him. If he is still among those found, his row is chosen again, otherwise the details are
// emptied.
void RegisterWindow::refreshPlayers() {
    const Text chosen = chosenNick();
    const std::vector<reg::PlayerSummary> found =
        m_register.findPlayers(ui::FromQt(playerSearch->text()));
    // While the table is refilled and chosen anew its selection signal would call showPlayer() as
    // well. Blocked, it leaves the one call at the end, made when the rows are complete.
    QSignalBlocker quiet(playerList);
    SetRows(playerList, PlayerColumns(), found);
    int again = -1;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].nick == chosen) {
            again = static_cast<int>(i);
        }
    }
    FitColumns(playerList);
    if (again >= 0) {
        playerList->selectRow(again);
    } else {
        // The selection survives the refilling by position, so without this a row that now holds
        // another player would look chosen while the details are empty.
        playerList->clearSelection();
    }
    // This call also sets the address marks again, which the blocked selection signal would
    // otherwise have done for the player list.
    showPlayer(again >= 0 ? chosen : Text());
}

// Saves the editor's text for m_noteNick and not for the nick chosen now, because the selection
// may have moved on by the time this runs. It is called by the button, by showPlayer() before the
// editor changes hands, and when the window hides.
void RegisterWindow::keepNote() {
    if (m_noteNick.empty()) {
        return;
    }
    const Text text = ui::FromQt(note->toPlainText());
    if (text == m_savedNote) {
        return;
    }
    m_register.setNote(m_noteNick, text, m_now());
    // Asked after the write, so that a failure met by setNote() itself is noticed too, not just a
    // register that was off beforehand.
    if (!m_register.available()) {
        // Turned off, or the file failed: nothing was kept, and the text
        // stays in the editor to be saved again.
        noteStatus->setText(
            ui::ToQt(WithArg(Tr("RegisterWindow",
                                "Notatka gracza %1 nie została zapisana: rejestr graczy "
                                "jest wyłączony lub niedostępny."),
                             m_noteNick)));
        return;
    }
    // m_savedNote moves on once the register has taken the text. Set earlier, it would make a
    // failed note look stored, and the next keepNote() would skip it.
    m_savedNote = text;
    saveNoteButton->setEnabled(false);
    noteStatus->setText(ui::ToQt(
        WithArgs(Tr("RegisterWindow", "Notatka gracza %1 zapisana o %2."),
                 {m_noteNick, ui::FromQt(QDateTime::fromSecsSinceEpoch(UnixSeconds(m_now()))
                                             .toString(QStringLiteral("HH:mm")))})));
}

// Fills the details for nick, or empties and disables them when nick is empty. It is also called
// again for the player already shown, after a refresh, and then must not disturb a note that is
// being typed.
void RegisterWindow::showPlayer(const Text& nick) {
    // A note typed for the player shown before is his: it is kept before
    // another player's takes its place, and the line beside the button
    // names him.
    if (nick != m_noteNick) {
        keepNote();
    }
    const bool any = !nick.empty();
    forgetButton->setEnabled(any);
    note->setEnabled(any);
    exemptNick->setEnabled(any);
    {
        QSignalBlocker quiet(exemptNick);
        // The mark of the nick alone is asked for here; marks of addresses belong to the two
        // context menus. With no player chosen the register is not asked.
        exemptNick->setChecked(any && m_register.isExempt(nick, Text()));
    }
    if (!any) {
        aliasList->setRowCount(0);
        sessionList->setRowCount(0);
        playerBanList->setRowCount(0);
        // Both go before the editor is emptied: clear() sends textChanged, and while the old nick
        // and note stood its handler would take the empty text for an edit.
        m_noteNick.clear();
        m_savedNote.clear();
        note->clear();
        showAddressMarks();
        return;
    }
    SetRows(aliasList, AliasColumns(), m_register.aliases(nick));
    SetRows(sessionList, SessionColumns(), m_register.sessions(nick));
    SetRows(playerBanList, PlayerBanColumns(), m_register.bansOfPlayer(nick));
    for (QTableWidget* table : {aliasList, sessionList, playerBanList}) {
        FitColumns(table);
    }
    // The stored note is loaded for another player, or for the same one when nothing unsaved is in
    // the editor. If the user types half a note and then changes the search so that the player
    // stays in the list, this test is what leaves his text alone.
    if (nick != m_noteNick || ui::FromQt(note->toPlainText()) == m_savedNote) {
        m_noteNick = nick;
        m_savedNote = m_register.note(nick);
        note->setPlainText(ui::ToQt(m_savedNote));
    }
    showAddressMarks();
}

// No selection, no item and an empty cell all give the empty text, which the callers treat as no
// address. The address is read from what the cell shows, so that column must hold nothing else.
Text RegisterWindow::chosenAddress(const QTableWidget* table, int column) const {
    const int row = table->currentRow();
    if (row < 0 || table->selectedItems().isEmpty() || table->item(row, column) == nullptr) {
        return {};
    }
    return ui::FromQt(table->item(row, column)->text());
}

// Puts the chosen row's address into the action's text, so that the menu names what a click would
// mark. Without an address the action gets a general text and is disabled.
void RegisterWindow::showAddressMark(QAction* action, const QTableWidget* table, int column) {
    const Text address = chosenAddress(table, column);
    action->setEnabled(!address.empty());
    action->setChecked(!address.empty() && m_register.isExempt(Text(), address));
    action->setText(ui::ToQt(
        address.empty() ? Tr("RegisterWindow", "Adres bez automatyki")
                        : WithArg(Tr("RegisterWindow", "Adres %1 bez automatyki"), address)));
}

void RegisterWindow::showAddressMarks() {
    showAddressMark(exemptLastAddress, playerList, kLastAddressColumn);
    showAddressMark(exemptSharedAddress, aliasList, kSharedAddressColumn);
    // A marked address says so where it is shown, without a right click.
    const std::vector<Text> marked = m_register.exemptAddresses();
    const QString tip = ui::ToQt(
        Tr("RegisterWindow", "Reguły zorbalin-watch nie działają wobec nikogo z tego adresu."));
    for (const auto& [table, column] :
         {std::pair(playerList, kLastAddressColumn), std::pair(aliasList, kSharedAddressColumn)}) {
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem* cell = table->item(row, column);
            if (cell != nullptr) {
                const bool exempt = std::find(marked.begin(), marked.end(),
                                              ui::FromQt(cell->text())) != marked.end();
                // The empty tip is needed as well: after an address is unmarked the same cells are
                // still there and would go on showing the old tip.
                cell->setToolTip(exempt ? tip : QString());
            }
        }
    }
}

// A click has already switched the action when triggered arrives, so isChecked() is the state the
// user asks for. showAddressMarks() at the end reads the marks back, so the menus show the
// register's answer and not merely the click.
void RegisterWindow::markAddress(QAction* action, const QTableWidget* table, int column) {
    const Text address = chosenAddress(table, column);
    if (address.empty()) {
        return;
    }
    m_register.setAddressExempt(address, action->isChecked(), m_now());
    if (!m_register.available()) {
        noteStatus->setText(
            ui::ToQt(Tr("RegisterWindow",
                        "Nie zapisano zmiany: rejestr graczy jest wyłączony lub niedostępny.")));
    }
    // Both tables may show the address.
    showAddressMarks();
}

void RegisterWindow::forgetChosenPlayer() {
    const Text nick = chosenNick();
    if (nick.empty()) {
        return;
    }
    if (!ui::AskWarningYesNo(
            Tr("RegisterWindow", "Zapomnij gracza"),
            WithArg(Tr("RegisterWindow",
                       "Usunąć z rejestru gracza %1 z jego sesjami, adresami i notatką? "
                       "W dzienniku jego nick i adresy zostaną zastąpione przez ***. Bany "
                       "nałożone na niego zostają."),
                    nick))) {
        return;
    }
    // His note goes with him, typed or not.
    m_noteNick.clear();
    // m_noteNick has to be empty before the refresh below. Otherwise showPlayer() would see the
    // player change, call keepNote(), and write a half-typed note back for the nick just
    // forgotten.
    m_register.forgetPlayer(nick);
    refreshPlayers();
}

// Joins two sources by address, the server's listing and the register's bans for the current
// server, into one table. The rows of the listing come first and in step with m_listing, which is
// what unbanChosen() relies on.
void RegisterWindow::refreshBans() {
    const reg::RegisterServer server = m_currentServer();
    // The listing first: reading it may change what the register says of
    // the bans it shows.
    Text why;
    std::optional<std::vector<ListedBan>> listing;
    if (m_banActions.readListing) {
        listing = m_banActions.readListing(why);
    }
    // This vector must stay as it is until the table is filled: known, shown and the rows' record
    // all point at its elements.
    std::vector<reg::BanRecord> recorded = m_register.bans(server);
    m_listing = listing.value_or(std::vector<ListedBan>{});
    // The server's entries first, as it numbers them, each with what the
    // register knows of its address; then the register's bans the listing
    // does not show (lifted, unconfirmed, waiting for the administrator).
    std::vector<const reg::BanRecord*> shown;
    const ShownColumns<BanRow> columns = BanColumns();
    banList->setRowCount(0);
    int row = 0;
    for (const ListedBan& entry : m_listing) {
        banList->insertRow(row);
        // An entry without a number is shown as its raw text across the whole row. It still takes
        // up a row, so that the row number remains the index into m_listing for the entries after
        // it.
        if (!entry.number) {
            auto* raw = new QTableWidgetItem(ui::ToQt(entry.raw));
            banList->setItem(row, 0, raw);
            banList->setSpan(row, 0, 1, banList->columnCount());
            ++row;
            continue;
        }
        const reg::BanRecord* known = nullptr;
        // Lifted bans are passed over, and if several records fit the address the last of them is
        // taken. The others do not get into shown, so they appear further down in rows of their
        // own.
        for (const reg::BanRecord& ban : recorded) {
            if (ban.address == entry.address && ban.state != reg::BanState::Lifted) {
                known = &ban;
            }
        }
        if (known != nullptr) {
            shown.push_back(known);
        }
        SetRow(banList, row, columns,
               BanRow{.number = entry.number, .address = entry.address, .record = known});
        ++row;
    }
    // Each entry has made exactly one row, so this is the size of m_listing; rows added from here
    // on have no entry behind them.
    const std::size_t listedRows = static_cast<std::size_t>(row);
    for (const reg::BanRecord& ban : recorded) {
        // Compared by the record itself and not by its address, so a lifted ban of an address that
        // is listed again still gets its own row.
        if (std::find(shown.begin(), shown.end(), &ban) != shown.end()) {
            continue;
        }
        banList->insertRow(row);
        SetRow(banList, row, columns,
               BanRow{.number = std::nullopt, .address = ban.address, .record = &ban});
        ++row;
    }
    m_listing.resize(listedRows);
    FitColumns(banList);
    // A listing that could not be read differs from an empty one: the register's bans are shown in
    // both cases, but only the first puts the reason below the table.
    banStatus->setText(listing ? QString() : ui::ToQt(why));
    // The rows are new, so the button waits until one is chosen and the selection handler has
    // looked at its entry.
    unbanButton->setEnabled(false);
}

void RegisterWindow::unbanChosen() {
    const int row = banList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_listing.size())) {
        return;
    }
    // A copy, so that the question and the unban speak of the same entry whatever becomes of
    // m_listing while the user is being asked.
    const ListedBan entry = m_listing[static_cast<std::size_t>(row)];
    if (!entry.number || !m_banActions.unban) {
        return;
    }
    // As a kick or a ban, an unban asks first, naming whom it lets back in.
    Text nick;
    // The nick serves the question alone and is found by the same rule as in refreshBans(): the
    // last record of this address that is not lifted. Without one the question names the address
    // and the number.
    for (const reg::BanRecord& ban : m_register.bans(m_currentServer())) {
        if (ban.address == entry.address && ban.state != reg::BanState::Lifted) {
            nick = ban.nick;
        }
    }
    const Text question =
        nick.empty()
            ? WithArgs(Tr("RegisterWindow", "Zdjąć ban adresu %1 (numer %2 na liście banów)?"),
                       {entry.address, IntToText(*entry.number)})
            : WithArgs(
                  Tr("RegisterWindow", "Zdjąć ban gracza %1, adres %2 (numer %3 na liście banów)?"),
                  {nick, entry.address, IntToText(*entry.number)});
    if (!ui::AskWarningYesNo(Tr("RegisterWindow", "Odbanuj"), question)) {
        return;
    }
    m_banActions.unban(*entry.number, entry.address);
    // The numbers in m_listing belong to the listing read before the unban, so it is read again
    // before another row can be chosen.
    refreshBans();
}

// Rebuilds both server boxes from the register's servers. In the traffic box an item's index is
// its place in m_servers; the journal's box begins with "all servers", so there it is one higher:
// m_servers[2] is item 2 in the first and item 3 in the second.
void RegisterWindow::fillServerChoices() {
    m_servers = m_register.servers();
    const reg::RegisterServer current = m_currentServer();
    // Both indexes are read before clear(), which resets them to -1.
    const int trafficWas = trafficServer->currentIndex();
    const int journalWas = journalServer->currentIndex();
    trafficServer->clear();
    journalServer->clear();
    journalServer->addItem(ui::ToQt(Tr("RegisterWindow", "Wszystkie serwery")));
    int currentIndex = -1;
    for (std::size_t i = 0; i < m_servers.size(); ++i) {
        trafficServer->addItem(ServerTitle(m_servers[i]));
        journalServer->addItem(ServerTitle(m_servers[i]));
        // Host and port tell which server is the current one; the name is left out of the
        // comparison.
        if (m_servers[i].host == current.host && m_servers[i].port == current.port) {
            currentIndex = static_cast<int>(i);
        }
    }
    // On the first filling the old index is -1, and the current server is chosen, or the first one
    // if the current is not in the register. With no servers at all the box stays at -1, which
    // refreshTraffic() tests for.
    trafficServer->setCurrentIndex(trafficWas >= 0 && trafficWas < trafficServer->count()
                                       ? trafficWas
                                       : std::max(currentIndex, 0));
    journalServer->setCurrentIndex(
        journalWas >= 0 && journalWas < journalServer->count() ? journalWas : 0);
}

void RegisterWindow::refreshTraffic() {
    fillServerChoices();
    const int chosen = trafficServer->currentIndex();
    const reg::WallTime to = m_now();
    // The range ends now and goes back in steps of 24 hours, not from midnight: the choice of 7
    // days covers the last 168 hours.
    const reg::WallTime from = to - std::chrono::hours(24) * trafficRange->currentData().toInt();
    if (chosen < 0 || chosen >= static_cast<int>(m_servers.size())) {
        trafficChart->show({}, from, to);
        busiestHours->clearContents();
        return;
    }
    const reg::RegisterServer& server = m_servers[static_cast<std::size_t>(chosen)];
    trafficChart->show(m_register.counts(server, from, to), from, to);
    // Asked without from and to, so the grid of hours does not change with the range chosen for
    // the chart.
    const reg::WeekHours hours = m_register.busiestHours(server);
    // The busiest hour sets the scale for the colours, and hours without an average count as 0. If
    // the highest is 0 too, the shade below is set to 0 instead of dividing by it.
    double most = 0;
    for (const auto& day : hours) {
        for (const std::optional<double>& v : day) {
            most = std::max(most, v.value_or(0.0));
        }
    }
    busiestHours->clearContents();
    const QLocale locale;
    for (std::size_t d = 0; d < hours.size(); ++d) {
        for (std::size_t h = 0; h < hours[d].size(); ++h) {
            const std::optional<double>& average = hours[d][h];
            // An hour no poll saw stays empty; one that saw the server
            // empty says 0.
            auto* cell =
                new QTableWidgetItem(average ? locale.toString(*average, 'f', 1) : QString());
            // The busier the hour, the darker its cell.
            const int shade = most > 0 ? static_cast<int>(155.0 * average.value_or(0.0) / most) : 0;
            // Red falls by the whole shade, green by half of it, and blue stays full. With a
            // highest average of 10, an hour of 4 gets shade 62 and the colour (193, 224, 255);
            // the busiest hour gets 155 and (100, 178, 255).
            cell->setBackground(QColor(255 - shade, 255 - shade / 2, 255));
            busiestHours->setItem(static_cast<int>(d), static_cast<int>(h), cell);
        }
    }
}

void RegisterWindow::refreshJournal() {
    fillServerChoices();
    // Item 0 stands for all servers and becomes -1 here, which leaves the server filter empty.
    const int chosen = journalServer->currentIndex() - 1;
    Text serverFilter;
    if (chosen >= 0 && chosen < static_cast<int>(m_servers.size())) {
        const reg::RegisterServer& s = m_servers[static_cast<std::size_t>(chosen)];
        serverFilter = s.host + Text(":") + Text::FromBytes(std::to_string(s.port));
    }
    reg::JournalFilter filter{.server = serverFilter, .text = ui::FromQt(journalFilter->text())};
    const int kind = journalKind->currentData().toInt();
    // For kAllButGreetings this collects each kind except the greeting, for a single kind just
    // that one. For kEveryKind nothing matches and the list stays empty, so an empty list has to
    // mean no limit by kind.
    for (std::size_t i = 0; i < reg::kActionKinds.size(); ++i) {
        const reg::ActionKind each = reg::kActionKinds[i];
        if ((kind == kAllButGreetings && each != reg::ActionKind::Greeting) ||
            kind == static_cast<int>(i)) {
            filter.kinds.push_back(each);
        }
    }
    // Kept beyond this method because exportJournal() writes these records: the export follows the
    // filters, but has the full replies that the cells shorten.
    m_journal = m_register.actions(filter);
    SetRows(journalList, JournalColumns(), m_journal);
    // What made a rule act, over its whole row.
    for (std::size_t row = 0; row < m_journal.size(); ++row) {
        const Text& facts = m_journal[row].action.facts;
        if (facts.empty()) {
            continue;
        }
        const QString tip =
            ui::ToQt(WithArg(Tr("RegisterWindow", "Co uruchomiło regułę: %1"), facts));
        // SetRows() has just put a new item into every cell, so item() cannot be null here, and
        // rows without facts carry no old tip that would have to be removed.
        for (int column = 0; column < journalList->columnCount(); ++column) {
            journalList->item(static_cast<int>(row), column)->setToolTip(tip);
        }
    }
    FitColumns(journalList);
}

// Writes the records of the last refreshJournal() without asking the register again. Times are
// given in ISO form and local time. why is set when the result is false and left alone otherwise.
bool RegisterWindow::exportJournal(const std::string& utf8Path, Text& why) {
    const std::string csv = reg::ActionsCsv(m_journal, [](reg::WallTime at) {
        return QDateTime::fromSecsSinceEpoch(UnixSeconds(at)).toString(Qt::ISODate).toStdString();
    });
    // The path travels as UTF-8 and not as Text, so a folder or file name with characters outside
    // cp1250 still reaches the right file.
    QFile out(QString::fromStdString(utf8Path));
    // A write that takes fewer bytes than the whole counts as a failure, like -1. The file is
    // opened without the Text flag, so the line ends go out as ActionsCsv() made them on every
    // system.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size())) {
        why = ui::FromQt(out.errorString());
        return false;
    }
    return true;
}

QString RegisterWindow::proposedExportPath() const {
    // The working folder is wherever the program was started from; the
    // user's documents are where he looks for what he saved.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(ui::ToQt(Tr("RegisterWindow", "dziennik.csv")));
}

void RegisterWindow::exportClicked() {
    const QString path =
        QFileDialog::getSaveFileName(this, ui::ToQt(Tr("RegisterWindow", "Eksportuj dziennik")),
                                     proposedExportPath(), QStringLiteral("CSV (*.csv)"));
    // The dialog gives an empty path when the user cancels it, which is no error and gets no
    // message.
    if (path.isEmpty()) {
        return;
    }
    Text why;
    if (!exportJournal(path.toStdString(), why)) {
        ui::ShowMessage(WithArg(Tr("RegisterWindow", "Nie można zapisać pliku: %1"), why));
    }
}

// Reads the same two keys that SaveRegisterSettings() writes; a new field in reg::RegisterSettings
// that should last between runs needs a key in both.
reg::RegisterSettings LoadRegisterSettings() {
    using Key = ui::ProgramSettings::Key;
    const ui::ProgramSettings settings;
    // As stored: the register keeps the days within its bounds itself.
    return {.enabled = settings.get(Key::RegisterEnabled).toBool(),
            .retentionDays = settings.get(Key::RegisterRetentionDays).toInt()};
}

// Called for every change in the settings row, so the values are stored at once and do not wait
// for the window to close.
void SaveRegisterSettings(const reg::RegisterSettings& s) {
    using Key = ui::ProgramSettings::Key;
    ui::ProgramSettings settings;
    settings.set(Key::RegisterEnabled, s.enabled);
    settings.set(Key::RegisterRetentionDays, s.retentionDays);
}
