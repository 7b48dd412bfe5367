#pragma once

#include <vector>

#include "base/Text.h"

// Ids recorded at the last snapshot of the welcome cycle, in insertion order.
using WelcomeList = std::vector<Text>;
