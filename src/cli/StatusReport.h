#pragma once

#include <vector>

#include "base/Text.h"
#include "program/Printable.h"
#include "query/StatusQuery.h"

// An answered query as text lines (Windows-1250): the window's
// information lines, then for IGI and for Consp the rounds-won caption and a
// table of the team's players in the server's order, with the window's column
// titles.
std::vector<Text> StatusReport(const QueryResult& result);
