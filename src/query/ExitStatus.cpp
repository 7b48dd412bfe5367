/*
 * Gives an outcome its exit status and builds the help's list of statuses, wrapping each meaning
 * at its spaces.
 */
#include "query/ExitStatus.h"

#include "base/IntegerText.h"

int ExitStatusOf(const QueryOutcome& outcome) {
    if (outcome.answered()) {
        return exit_status::kAnswered;
    }
    for (const FailureExitStatus& row : kFailureExitStatuses) {
        if (row.failure == *outcome.failure) {
            return row.status;
        }
    }
    return exit_status::kNetworkFailure;  // not reached: every failure has its row
}

Text ExitStatusHelp(Program program, const Text& heading) {
    constexpr std::size_t kWidth = 79;
    const Text indent(6, ' ');
    Text help = heading + "\n";
    for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
        const Text meaning = MeaningFor(entry, program);
        if (meaning.empty()) {
            continue;
        }
        Text line = "  " + IntToText(entry.status);
        // Pads "  2" and "  64" alike to 6 columns, so the meanings line up. A line longer than
        // that already holds a word.
        line.resize(indent.size(), ' ');
        std::size_t start = 0;
        while (start < meaning.size()) {
            std::size_t end = meaning.find(' ', start);
            end = end == Text::npos ? meaning.size() : end;
            const Text word = meaning.substr(start, end - start);
            // The 1 is the space before the word: a line of 70 takes a word of 8 but not one of 9.
            // A word too long for a line is not broken.
            if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
                help += line + "\n";
                line = indent;
            } else if (line.size() > indent.size()) {
                line += ' ';
            }
            line += word;
            start = end + 1;
        }
        help += line + "\n";
    }
    return help;
}
