/*
 * Sets a channel's host and port from the target's fields, with one variant that reports a bad
 * port to the user.
 */
#include "ServerTarget.h"

#include "Controls.h"
#include "Dialogs.h"
#include "IntegerText.h"
#include "ServerChannel.h"
#include "Translation.h"

void AimChannel(ServerChannel& channel, const ServerTarget& target) {
    channel.setHost(target.address.text());
    channel.setPort(TextToInt(target.port.text()));
}

bool AimChannelOrTellUser(ServerChannel& channel, const ServerTarget& target) {
    std::int32_t port = 0;
    // Parsed before the channel is touched: on failure it keeps both its old host and its old
    // port.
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
