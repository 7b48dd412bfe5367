// docs/REGISTER.md is the file's interface for other tools: its tables must
// name every table of the file, and every column with its type, in the
// order the file has them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RegisterFixture.h"

namespace {

using namespace register_test;

// Each table's columns as (name, type).
using Tables = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The document's "### `table`" sections under "## Tables", each with its
// table of "| Column | Type | Meaning |". A row may name several columns
// (`kills`, `deaths`, `ping`) of one type, or each with its own (TEXT,
// INTEGER).
Tables DocumentedTables() {
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/docs/REGISTER.md", std::ios::binary);
    EXPECT_TRUE(in) << "docs/REGISTER.md";
    const std::regex heading("^### `([a-z_]+)`");
    const std::regex name("`([a-z_]+)`");
    Tables tables;
    bool inTables = false;
    std::string table;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inTables = line == "## Tables";
            table.clear();
        }
        std::smatch match;
        if (inTables && std::regex_search(line, match, heading)) {
            table = match[1];
            tables[table];
            continue;
        }
        if (table.empty() || line.rfind("| `", 0) != 0) {
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        std::vector<std::string> names;
        for (std::sregex_iterator each(cells.at(0).begin(), cells.at(0).end(), name), end;
             each != end; ++each) {
            names.push_back((*each)[1]);
        }
        std::vector<std::string> types;
        std::stringstream typeList(cells.at(1));
        for (std::string type; std::getline(typeList >> std::ws, type, ',');) {
            types.push_back(type);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            tables[table].emplace_back(names[i], types.size() == 1 ? types[0] : types.at(i));
        }
    }
    return tables;
}

Tables FileTables(RawFile& raw) {
    Tables tables;
    for (const std::string& table : raw.rows("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite_%'")) {
        // cid|name|type|notnull|default|pk
        for (const std::string& row : raw.rows("PRAGMA table_info(" + table + ")")) {
            const std::vector<std::string> fields = Cells("|" + row);
            tables[table].emplace_back(fields.at(1), fields.at(2));
        }
    }
    return tables;
}

TEST(RegisterDocument, DescribesEveryTableAndColumnOfTheFile) {
    RegisterFolder folder;
    {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.answeredPoll(kServerX, At(0), Listed({{"Kowal", 1}}));
    }
    RawFile raw(folder.file);
    const Tables inFile = FileTables(raw);
    Tables documented = DocumentedTables();
    ASSERT_FALSE(inFile.empty());
    std::vector<std::string> fileNames;
    std::vector<std::string> documentedNames;
    for (const auto& [table, columns] : inFile) {
        fileNames.push_back(table);
        EXPECT_EQ(documented[table], columns) << table;
    }
    for (const auto& [table, columns] : documented) {
        documentedNames.push_back(table);
    }
    EXPECT_EQ(documentedNames, fileNames);
}

}  // namespace
