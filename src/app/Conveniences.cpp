#include "Clipboard.h"
#include "Dialogs.h"
#include "TForm1.h"

namespace {

// The last selected cell's text becomes the copy item's caption (shared by
// both grids) and the hint of the grid it was selected in.
void OfferCellText(StringGrid& grid, int col, int row, MenuItem& copyItem) {
    copyItem.setCaption(grid.cell(col, row));
    grid.setShowHint(true);
    grid.setHint(grid.cell(col, row));
}

}  // namespace

void TForm1::tSelectCell(int ACol, int ARow, bool& /*CanSelect*/) {
    OfferCellText(t, ACol, ARow, Kopiujdoschowka1);
}

void TForm1::t2SelectCell(int ACol, int ARow, bool& /*CanSelect*/) {
    OfferCellText(t2, ACol, ARow, Kopiujdoschowka1);
}

void TForm1::Kopiujdoschowka1Click() {
    Clipboard::current().setText(Kopiujdoschowka1.caption());
}

void TForm1::Kopiujdoschowka2Click() {
    Clipboard::current().setText(Kopiujdoschowka1.caption());
}

void TForm1::Button1Click() {
    // One line break only, a lone CR, after "IGI 2. ".
    static const Text help =
        PL("Program wyświetla liste graczy na wybranym serwerze IGI 2. ") + "\r" +
        PL("Jeżeli jesteś administratorem serwera możesz wprowadzić rcon, bedziesz mógł z "
           "poziomu programu zarządzać serwerem jak również do listy graczy będą dodane ich "
           "adresy ip.");
    ShowMessage(help);
}
