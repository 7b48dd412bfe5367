#include "exporter/ListenBacklog.h"

#include <sys/socket.h>

void WidenListenBacklog(socket_t listening) {
    // Linux takes a second listen() on a listening socket as a new backlog. A
    // failure leaves the old one, which still works.
    (void)::listen(listening, kListenBacklog);
}
