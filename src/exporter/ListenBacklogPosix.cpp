#include "exporter/ListenBacklog.h"

#include <sys/socket.h>

void OwnListeningPort(socket_t listening) {
    const int yes = 1;
    (void)::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void WidenListenBacklog(socket_t listening) {
    // Linux takes a second listen() on a listening socket as a new backlog. A
    // failure leaves the old one, which still works.
    (void)::listen(listening, kListenBacklog);
}
