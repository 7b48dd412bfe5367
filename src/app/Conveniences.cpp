#include "app/MainWindow.h"
#include "base/Translation.h"
#include "ui/Clipboard.h"
#include "ui/Dialogs.h"

namespace {

// The last selected cell's text becomes the copy item's caption (shared by
// both grids) and the hint of the grid it was selected in.
void OfferCellText(ui::StringGrid& grid, int col, int row, ui::MenuItem& copyItem) {
    copyItem.setCaption(grid.cell(col, row));
    grid.setShowHint(true);
    grid.setHint(grid.cell(col, row));
}

}  // namespace

void MainWindow::igiCellSelected(int col, int row, bool& /*canSelect*/) {
    OfferCellText(igiGrid, col, row, cellTextItem);
    m_selectedGrid = &igiGrid;
    m_selectedRow = row;
}

void MainWindow::conspCellSelected(int col, int row, bool& /*canSelect*/) {
    OfferCellText(conspGrid, col, row, cellTextItem);
    m_selectedGrid = &conspGrid;
    m_selectedRow = row;
}

void MainWindow::cellTextItemClicked() {
    ui::Clipboard::current().setText(cellTextItem.caption());
}

void MainWindow::copyItemClicked() {
    ui::Clipboard::current().setText(cellTextItem.caption());
}

void MainWindow::helpClicked() {
    // One line break only, a lone CR, after "IGI 2. ".
    static const Text help =
        Tr("Help", "Program wyświetla liste graczy na wybranym serwerze IGI 2. ") + "\r" +
        Tr("Help",
           "Jeżeli jesteś administratorem serwera możesz wprowadzić rcon, bedziesz mógł z "
           "poziomu programu zarządzać serwerem jak również do listy graczy będą dodane ich "
           "adresy ip.");
    ui::ShowMessage(help);
}
