/*
 * Turns the fixed names stored as a ban's `how` into translated wording by exact comparison, so a
 * name differing by one letter is shown untranslated.
 */
#include "register/BanHow.h"

#include "base/Translation.h"
#include "register/PlayerRegister.h"

namespace reg {

Text HowInWords(const Text& how) {
    if (how == kLiftedExpired) {
        return Tr("RegisterWindow", "wygasł");
    }
    if (how == kLiftedByHand) {
        return Tr("RegisterWindow", "zdjęty ręcznie");
    }
    if (how == kBanAgain) {
        return Tr("RegisterWindow",
                  "zdjęty przez cudzy sv unban; zostanie zbanowany ponownie, gdy wróci");
    }
    if (how == kClockJumped) {
        return Tr("RegisterWindow",
                  "czas minął tylko wg zegara przestawionego do przodu; zdejmij ręcznie");
    }
    if (how == kBannedAgain) {
        return Tr("RegisterWindow", "zbanowany ponownie");
    }
    if (how == kLiftedWithCarried) {
        return Tr("RegisterWindow", "zdjęty, gdy skończył się ban innego serwera");
    }
    // An empty text also ends here and stays empty; a new name without its own branch would appear
    // raw.
    return how;
}

}  // namespace reg
