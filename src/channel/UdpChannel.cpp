#include "UdpChannel.h"
