/*
 * Joins the program's name, its process id and, when known, the host's name.
 */
#include "register/ThisProcess.h"

#include "base/IntegerText.h"

namespace reg {

Text LeaseHolderName(const Text& program) {
    Text name = program + " " + IntToText(ThisProcessId());
    if (const Text host = ThisHostName(); !host.empty()) {
        name += "@" + host;
    }
    return name;
}

}  // namespace reg
