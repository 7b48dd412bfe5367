/*
 * Copies host and port from the two edit fields into the channel, reading the fields anew at each
 * call.
 */
#include "status/ui/ServerTarget.h"

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "channel/ServerChannel.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

void AimChannel(ServerChannel& channel, const ServerTarget& target) {
    channel.setHost(target.address.text());
    channel.setPort(TextToInt(target.port.text()));
}

bool AimChannelOrTellUser(ServerChannel& channel, const ServerTarget& target) {
    std::int32_t port = 0;
    // The port is parsed before either setter runs, so a bad one cannot leave a new host paired
    // with an old port.
    if (!TryTextToInt(target.port.text(), port)) {
        ui::ShowMessage(ConnectionErrorMessage());
        return false;
    }
    channel.setHost(target.address.text());
    channel.setPort(port);
    return true;
}

const Text& ConnectionErrorMessage() {
    static const Text text =
        Tr("ServerTarget",
           "Błąd połączenia! sprawdź poprawność adresu ip oraz portu i spróbuj ponownie.");
    return text;
}
