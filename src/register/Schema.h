#pragma once

#include "register/Sqlite.h"

// The register's tables, and how a file of an older version is brought up to
// date. docs/REGISTER.md describes the tables for whoever reads the file with
// other tools; a change here is a new step of kMigrations and a change there.
namespace reg::schema {

// The version this program writes, kept in the file's PRAGMA user_version.
// 0 is a file without tables; 1 the first release; 2 names how a lifted ban
// was lifted; 3 says who sent each command; 4 holds the ban lifters' leases;
// 5 links a carried ban; 6 keeps the exempt nicks and addresses and what made
// a rule act.
int CurrentVersion();

enum class Outcome {
    Ready,  // the file has the tables of CurrentVersion()
    Newer,  // the file comes from a newer program: left as it is
};

// Runs every step from the file's version up to CurrentVersion(), in one
// transaction, so that two programs opening one new file do not both do it.
Outcome Migrate(sql::Database& db);

}  // namespace reg::schema
