/*
 * Builds the main window and connects its controls to their handlers. The constructor creates each
 * control at a fixed place, sets what is hidden or disabled at the start, then calls setTabOrder
 * and bindEvents and registers the window as the owner of dialogs. From then on control passes
 * from a control or timer, through a lambda, to the handler method of the same name. The state is
 * kept by reference and must outlive the window, while the channel is owned by it.
 */
#include "TForm1.h"

#include "Dialogs.h"

namespace {

// Both sizes must hold the outermost controls: Edit7 reaches 856 + 225 = 1081 across and Button8
// reaches 426 + 25 = 451 down.
constexpr int kClientWidth = 1086;
constexpr int kClientHeight = 459;
constexpr StringGrid::Layout kPlayerGrid{7, 30, 1, 85, 15};

// The last two values are a size, not a corner: At(8, 20, 194, 22) covers x from 8 to 201 and y
// from 20 to 41.
QRect At(int left, int top, int width, int height) {
    return {left, top, width, height};
}

}  // namespace

// Members are constructed in the order the class declares them, whatever the order written here,
// so keep the two lists alike. The order matters for the menu: p has to exist before the two items
// that are built from it.
TForm1::TForm1(ProgramState& state, std::unique_ptr<ServerChannel> channel)
    : Form("Zorbalin", kClientWidth, kClientHeight),
      Memo1(this, "Memo1", At(8, 95, 194, 195), Memo::ScrollBars::None),
      u(std::move(channel)),
      combo(this, "combo", At(8, 20, 194, 22), "Wybierz serwer"),
      Timer1(this, "Timer1", 10, true),
      t(this, "t", At(210, 24, 623, 198), kPlayerGrid),
      t2(this, "t2", At(208, 248, 625, 198), kPlayerGrid),
      Label1(this, "Label1", At(208, 4, 16, 14), "IGI"),
      Label2(this, "Label2", At(208, 228, 38, 14), "CONSP"),
      Button1(this, "Button1", At(8, 416, 194, 31), "Help"),
      Button2(this, "Button2", At(8, 48, 196, 41), "Pauza"),
      Button3(this, "Button3", At(8, 380, 89, 30), "Dodaj do listy"),
      Edit1(this, "Edit1", At(482, 220, 121, 22), "Edit1"),
      Edit2(this, "Edit2", At(355, 220, 121, 22), "Edit2"),
      Edit3(this, "Edit3", At(8, 296, 148, 22), ""),
      Edit4(this, "Edit4", At(8, 324, 148, 22), ""),
      Edit5(this, "Edit5", At(8, 352, 148, 22), ""),
      Label3(this, "Label3", At(162, 299, 35, 14), "Nazwa"),
      Label4(this, "Label4", At(162, 327, 31, 14), "Adres"),
      Label5(this, "Label5", At(162, 355, 23, 14), "Port"),
      Button4(this, "Button4", At(103, 380, 99, 30), PL("Usuń z listy")),
      Edit6(this, "Edit6", At(855, 28, 161, 22), ""),
      Button5(this, "Button5", At(855, 50, 75, 23), "Zaloguj"),
      Label6(this, "Label6", At(855, 8, 161, 14), "Wprowadz rcon (opcjonalnie)"),
      Memo2(this, "Memo2", At(855, 79, 225, 114), Memo::ScrollBars::Vertical),
      Button6(this, "Button6", At(855, 258, 121, 25), PL("Wyślij komende")),
      Edit7(this, "Edit7", At(856, 230, 225, 22), ""),
      Button7(this, "Button7", At(855, 199, 75, 25), PL("Wyczyść")),
      p(this, "p"),
      Kopiujdoschowka1(p, "Kopiujdoschowka1", ""),
      Kopiujdoschowka2(p, "Kopiujdoschowka2", "Kopiuj do schowka"),
      Button8(this, "Button8", At(982, 426, 75, 25), "OK"),
      CheckBox1(this, "CheckBox1", At(855, 409, 210, 17), PL("Powtarzaj powyższe komendy"), true),
      Edit9(this, "Edit9", At(871, 429, 50, 22), "30"),
      Label7(this, "Label7", At(851, 432, 14, 14), "Co"),
      Label8(this, "Label8", At(927, 432, 41, 14), "Sekund"),
      Timer2(this, "Timer2", 30000, false),
      Memo3(this, "Memo3", At(856, 289, 222, 101), Memo::ScrollBars::None),
      CheckBox2(this, "CheckBox2", At(855, 392, 210, 13), "Witaj nowych graczy", true),
      Timer3(this, "Timer3", 4000, false),
      m_state(state) {
    setObjectName(QStringLiteral("Form1"));
    Edit1.setVisible(false);
    Edit2.setVisible(false);
    Edit6.setPasswordChar('*');
    // The controls for sending and repeating commands start disabled, while the password field
    // Edit6 and the login button Button5 stay usable. Nothing in this constructor enables them
    // again.
    Button6.setEnabled(false);
    Edit7.setEnabled(false);
    Button8.setEnabled(false);
    CheckBox1.setEnabled(false);
    Edit9.setEnabled(false);
    Label7.setEnabled(false);
    Label8.setEnabled(false);
    CheckBox2.setEnabled(false);
    // Both grids share one menu, and the handlers of its items take no argument, so they are not
    // told which grid was clicked.
    t.setPopupMenu(&p);
    t2.setPopupMenu(&p);
    setTabOrder();
    // Bound after the settings above, so that none of those calls can reach a handler through
    // these connections.
    bindEvents();
    SetDialogOwner(this);
}

// The body runs before the members and the base class are destroyed, so the dialog owner is
// cleared while the window is still whole.
TForm1::~TForm1() {
    SetDialogOwner(nullptr);
}

void TForm1::setTabOrder() {
    QWidget* const order[] = {
        Memo1.widget(),     combo.widget(),   t.widget(),       t2.widget(),
        Button1.widget(),   Button2.widget(), Button3.widget(), Edit1.widget(),
        Edit2.widget(),     Edit3.widget(),   Edit4.widget(),   Edit5.widget(),
        Button4.widget(),   Edit6.widget(),   Button5.widget(), Memo2.widget(),
        Button6.widget(),   Edit7.widget(),   Button7.widget(), Button8.widget(),
        CheckBox1.widget(), Edit9.widget(),   Memo3.widget(),   CheckBox2.widget(),
    };
    // Qt links two widgets per call, so the chain is built pair by pair from the front: 24 widgets
    // give 23 calls. Testing i + 1 keeps order[i + 1] inside the array. The call is qualified
    // because a plain setTabOrder would find this class's own method, which takes no arguments.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

// Each lambda captures this, so the callbacks are valid only as long as the window lives; they are
// handed to its own members.
void TForm1::bindEvents() {
    Timer1.setOnTimer([this] { Timer1Timer(); });
    Timer2.setOnTimer([this] { Timer2Timer(); });
    Timer3.setOnTimer([this] { Timer3Timer(); });
    combo.setOnChange([this] { comboChange(); });
    Button1.setOnClick([this] { Button1Click(); });
    Button2.setOnClick([this] { Button2Click(); });
    Button3.setOnClick([this] { Button3Click(); });
    Button4.setOnClick([this] { Button4Click(); });
    Button5.setOnClick([this] { Button5Click(); });
    Button6.setOnClick([this] { Button6Click(); });
    Button7.setOnClick([this] { Button7Click(); });
    Button8.setOnClick([this] { Button8Click(); });
    CheckBox1.setOnClick([this] { CheckBox1Click(); });
    CheckBox2.setOnClick([this] { CheckBox2Click(); });
    // The flag is passed on by reference, so the handler's decision about the cell gets back to
    // the grid.
    t.setOnSelectCell([this](int col, int row, bool& can) { tSelectCell(col, row, can); });
    t2.setOnSelectCell([this](int col, int row, bool& can) { t2SelectCell(col, row, can); });
    Kopiujdoschowka1.setOnClick([this] { Kopiujdoschowka1Click(); });
    Kopiujdoschowka2.setOnClick([this] { Kopiujdoschowka2Click(); });
}
