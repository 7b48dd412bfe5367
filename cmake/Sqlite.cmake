# zb_sqlite: SQLite, the player register's database, from Debian. On Linux it
# is Debian's libsqlite3-dev. For Windows Debian has no build of it; there
# the amalgamation sqlite3.c, made from Debian's sqlite3 source package by
# scripts/windows/sqlite-source and found in ZB_SQLITE_SOURCE_DIR, is
# compiled into a static library here.
set(ZB_SQLITE_SOURCE_DIR "" CACHE PATH
    "SQLite's amalgamation (sqlite3.c and sqlite3.h), where no built library is installed")
if(TARGET zb_sqlite)
    return()
endif()
if(ZB_SQLITE_SOURCE_DIR)
    enable_language(C)
    add_library(zb_sqlite STATIC ${ZB_SQLITE_SOURCE_DIR}/sqlite3.c)
    # As a system header, SQLite's own warnings do not fail our -Werror
    # build; the library itself is compiled without our warning options.
    target_include_directories(zb_sqlite SYSTEM PUBLIC ${ZB_SQLITE_SOURCE_DIR})
    target_compile_definitions(zb_sqlite PRIVATE
        # One connection per thread, as the register uses it; other
        # threads' connections stay safe.
        SQLITE_THREADSAFE=1
        # synchronous=NORMAL in WAL mode, as the register sets it anyway.
        SQLITE_DEFAULT_WAL_SYNCHRONOUS=1
        # No loading of code into the program from a file's queries.
        SQLITE_OMIT_LOAD_EXTENSION
        SQLITE_OMIT_DEPRECATED
        # Only single quotes make strings, as in standard SQL.
        SQLITE_DQS=0)
    find_package(Threads REQUIRED)
    target_link_libraries(zb_sqlite PUBLIC Threads::Threads)
else()
    find_package(SQLite3 REQUIRED)
    add_library(zb_sqlite INTERFACE)
    target_link_libraries(zb_sqlite INTERFACE SQLite::SQLite3)
    # The register's library is linked by targets in other folders (the
    # window, the tests), which must see SQLite's target too.
    set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_GLOBAL TRUE)
endif()
