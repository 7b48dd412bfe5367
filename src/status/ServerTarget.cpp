#include "ServerTarget.h"

#include "Controls.h"
#include "IntegerText.h"
#include "ServerChannel.h"

void AimChannel(ServerChannel& channel, const ServerTarget& target) {
    channel.setHost(target.address.text());
    channel.setPort(TextToInt(target.port.text()));
}

const Text& ConnectionErrorMessage() {
    static const Text text =
        PL("Błąd połączenia! sprawdź poprawność adresu ip oraz portu i spróbuj ponownie.");
    return text;
}
