/*
 * Carries out one remote-administration run over a single UDP channel: look up the host, send the
 * password, judge the answer, then send the commands one by one. The steps that can fail run
 * inside Attempt, which yields an outcome only on failure, and the first failure ends the run as
 * an RconOutcome. The lambdas pass their results out through captured locals, which are therefore
 * read only after the failure check.
 */
#include "cli/RconSession.h"

#include <exception>

#include "admin/AdminReplies.h"
#include "base/IntegerText.h"
#include "query/NameLookup.h"

namespace {

RconOutcome Failed(const QueryOutcome& outcome) {
    return {ExitStatusOf(outcome), outcome.problem};
}

}  // namespace

RconOutcome RunRcon(const RconRequest& request, const std::function<void(const Text&)>& print) {
    try {
        UdpChannel channel(request.timeout);
        std::optional<Text> address;
        if (auto failed = Attempt(Exchange::Sending, [&] {
                address = ResolveWithin(request.server.host, request.timeout);
            })) {
            return Failed(*failed);
        }
        // The look-up did not fail but left no address: it ran out of time, which is reported as a
        // failure of its own.
        if (!address) {
            return Failed(NotResolvedInTime(request.server.host, request.timeout));
        }
        channel.setHost(*address);
        channel.setPort(request.server.port);

        Text answer;
        // The password travels in the same kind of datagram as a command; being the first one sent
        // is what makes it the login.
        if (auto failed = Attempt(Exchange::Sending,
                                  [&] { channel.send(CommandDatagram(request.password)); })) {
            return Failed(*failed);
        }
        if (auto failed = Attempt(Exchange::Receiving, [&] { answer = channel.receive(); })) {
            return Failed(*failed);
        }
        // The window takes silence for a refusal too; a script is better told
        // that the server did not answer at all.
        if (answer.empty()) {
            return {exit_status::kNoAnswer,
                    "no answer to the login within " + IntToText(request.timeout.count()) + " ms"};
        }
        if (!IsAcceptedLogin(answer)) {
            return {exit_status::kLoginRefused,
                    "login refused: the server did not accept the password"};
        }

        // One object for the whole run, told of each send, so that the pacing spans the commands
        // and does not start afresh with each.
        CommandPacing pacing;
        for (const Text& command : request.commands) {
            if (auto failed =
                    Attempt(Exchange::Sending, [&] { channel.send(CommandDatagram(command)); })) {
                return Failed(*failed);
            }
            pacing.afterSend();
            std::size_t printed = 0;
            RepliesEnd end = RepliesEnd::Silence;
            // The replies are read to their end before the next command goes out, so that what is
            // printed follows the order of the commands. A command that gets no reply is no
            // failure: printed stays 0 and the loop goes on.
            if (auto failed = Attempt(Exchange::Receiving, [&] {
                    end = ReadReplies(
                        channel,
                        [&](const Text& content) {
                            print(content);
                            ++printed;
                        },
                        ReplyLimits::forTimeout(request.timeout));
                })) {
                return Failed(*failed);
            }
            // Stops the whole run, since replies still arriving would be taken for those of the
            // next command.
            if (end == RepliesEnd::Cut) {
                return {exit_status::kRepliesCut,
                        "the replies to '" + command + "' did not end: stopped after " +
                            IntToText(static_cast<std::int64_t>(printed)) +
                            " replies; no further command is sent"};
            }
        }
        // The default outcome, kAnswered without a problem; a run without commands gets here
        // straight after the login.
        return {};
    } catch (const std::exception& failure) {
        // Keeps exceptions from leaving the function, including one from setting up the channel,
        // which happens outside any Attempt.
        return {exit_status::kNetworkFailure,
                Text("the administration failed (") + failure.what() + ")"};
    }
}
