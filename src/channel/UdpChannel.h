#pragma once

#include "ServerChannel.h"
