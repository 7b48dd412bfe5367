// Must not compile: a Qt-free library's flags with a Widgets header.
#include "status/ui/StatusPoll.h"
