#pragma once

#include <string>
#include <vector>

#include "standin/Output.h"
#include "standin/StandinServer.h"

namespace standin {

class TypedLine;

// The stand-in's own console: the commands a person or a script types on
// standard input to change the simulated game and the server's behaviour.
// Every command is one row of a table, from which "help" lists them.
class Console {
public:
    Console(StandinServer& server, Output& output) : m_server(server), m_output(output) {}

    // Runs one typed line; false when the program is to end.
    bool run(const std::string& line);

    void toggleSilence();
    void toggleRunning();
    // A line about what the stand-in did, marked as its own.
    void say(const std::string& text);

    // Every command as "help" shows it: the name, then its arguments if it
    // takes any ("join <nick>"), in the table's order.
    static std::vector<std::string> commandUsages();

private:
    // What running a command came to.
    enum class Ran {
        Done,
        Incomplete,  // an argument is missing or not one the command takes
        Quit,
    };
    // One console command: its name, its arguments and a line of help as
    // "help" shows them, and what runs it.
    struct Command {
        const char* name;
        const char* arguments;
        const char* help;
        Ran (Console::*run)(const TypedLine& line);
    };
    static const Command kCommands[];
    static std::string usageOf(const Command& command);

    void setSilent(bool silent);
    void stopServer();
    void startServer();
    Ran done(bool ok, const std::string& what);

    Ran help(const TypedLine& line);
    Ran silent(const TypedLine& line);
    Ran talk(const TypedLine& line);
    Ran stop(const TypedLine& line);
    Ran start(const TypedLine& line);
    Ran join(const TypedLine& line);
    Ran leave(const TypedLine& line);
    Ran rename(const TypedLine& line);
    Ran score(const TypedLine& line);
    Ran ping(const TypedLine& line);
    Ran lag(const TypedLine& line);
    Ran team(const TypedLine& line);
    Ran renumber(const TypedLine& line);
    Ran rounds(const TypedLine& line);
    Ran roundEnd(const TypedLine& line);
    Ran timeLeft(const TypedLine& line);
    Ran map(const TypedLine& line);
    Ran resetMaps(const TypedLine& line);
    Ran restart(const TypedLine& line);
    Ran name(const TypedLine& line);
    Ran maxPlayers(const TypedLine& line);
    Ran password(const TypedLine& line);
    Ran step(const TypedLine& line);
    Ran list(const TypedLine& line);
    Ran status(const TypedLine& line);
    Ran send(const TypedLine& line);
    Ran quit(const TypedLine& line);

    StandinServer& m_server;
    Output& m_output;
};

}  // namespace standin
