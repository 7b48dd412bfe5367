/*
 * Turns watch events and administration reports into ntfy posts and hands them to a Transport.
 * Both NtfyRequest overloads pick a priority and an emoji tag from the kind, then meet in Request,
 * which builds the headers and the body. The destination's methods wrap that request in an
 * AlertDelivery and send it to the endpoint the constructor registered. Texts arrive in
 * Windows-1250 and leave as UTF-8.
 */
#include "watch/NtfyDestination.h"

#include <QByteArray>

#include <algorithm>

#include "program/Printable.h"

namespace {

// One character outside ASCII sends the whole title through Base64, not just that character: a
// title of "é" is the bytes C3 A9 in UTF-8 and becomes "=?UTF-8?B?w6k=?=".
std::string HeaderText(const Text& text) {
    const std::string utf8 = cp1250::ToUtf8(Printable(text));
    // Without the cast, a platform whose char is signed would see byte C3 as a negative number,
    // below 0x80, and take it for ASCII.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return utf8;
    }
    // RFC 2047, which ntfy decodes; an HTTP header itself carries no UTF-8.
    return "=?UTF-8?B?" + QByteArray::fromStdString(utf8).toBase64().toStdString() + "?=";
}

// The switch has no default label, so a compiler that warns of unhandled enumerators points here
// when a kind is added. The return after it covers a value that matches no case.
const char* PriorityOf(WatchEventKind kind) {
    switch (kind) {
        case WatchEventKind::Down:
            return "urgent";
        case WatchEventKind::Watched:
            return "high";
        case WatchEventKind::Back:
        case WatchEventKind::Joined:
        case WatchEventKind::Full:
        case WatchEventKind::Empty:
            return "default";
    }
    return "default";
}

const char* TagOf(WatchEventKind kind) {
    switch (kind) {
        case WatchEventKind::Down:
            return "rotating_light";
        case WatchEventKind::Back:
            return "white_check_mark";
        case WatchEventKind::Joined:
            return "video_game";
        case WatchEventKind::Watched:
            return "eyes";
        case WatchEventKind::Full:
            return "busts_in_silhouette";
        case WatchEventKind::Empty:
            return "zzz";
    }
    return "";
}

const char* PriorityOf(AdminReportKind kind) {
    switch (kind) {
        case AdminReportKind::NeedsAdministrator:
        case AdminReportKind::PasswordRefused:
            return "high";
        case AdminReportKind::BanLifted:
        case AdminReportKind::BanCarried:
        case AdminReportKind::CarriedBanLifted:
        case AdminReportKind::ConsoleDropping:
        case AdminReportKind::RuleTold:
            return "default";
    }
    return "default";
}

const char* TagOf(AdminReportKind kind) {
    switch (kind) {
        case AdminReportKind::BanLifted:
            return "unlock";
        case AdminReportKind::BanCarried:
            return "no_entry";
        case AdminReportKind::CarriedBanLifted:
            return "unlock";
        case AdminReportKind::NeedsAdministrator:
            return "warning";
        case AdminReportKind::PasswordRefused:
            return "key";
        case AdminReportKind::ConsoleDropping:
            return "electric_plug";
        case AdminReportKind::RuleTold:
            return "robot";
    }
    return "";
}

// The title passes through HeaderText because it becomes a header; the body needs just the
// conversion to UTF-8, which its Content-Type declares.
OutgoingRequest Request(const EventText& text, const char* priority, const std::string& tags,
                        const std::optional<Secret>& token) {
    OutgoingRequest request{.method = "POST", .headers = {}, .body = cp1250::ToUtf8(text.body)};
    request.headers = {
        {"Content-Type", "text/plain; charset=utf-8"},
        {"Title", HeaderText(text.title)},
        {"Priority", priority},
        {"Tags", tags},
    };
    // A topic without a token gets no Authorization header at all, rather than an empty one. From
    // here on the request holds the token in plain text.
    if (token) {
        request.headers.emplace_back("Authorization", "Bearer " + token->reveal());
    }
    return request;
}

}  // namespace

OutgoingRequest NtfyRequest(const AdminReport& report, const EventText& text,
                            const std::optional<Secret>& token) {
    // The first piece must be a std::string, since two character pointers cannot be joined with +.
    // BanCarried gives the tags "igi2,admin,no_entry" at priority "default".
    return Request(text, PriorityOf(report.kind), std::string("igi2,admin,") + TagOf(report.kind),
                   token);
}

OutgoingRequest NtfyRequest(const WatchEvent& event, const EventText& text,
                            const std::optional<Secret>& token) {
    return Request(text, PriorityOf(event.kind), std::string("igi2,") + TagOf(event.kind), token);
}

// The transport is kept by reference, so it must outlive this destination; the endpoint number it
// returns goes with each send.
NtfyDestination::NtfyDestination(const DestinationConfig& config, Transport& transport)
    : m_token(config.secret),
      m_transport(transport),
      m_endpoint(transport.addEndpoint(config.url, nullptr)) {}

void NtfyDestination::tell(const WatchEvent& event, const EventText& text,
                           const ServerFacts& /*facts*/) {
    m_transport.send(m_endpoint, AlertDelivery(NtfyRequest(event, text, m_token)));
}

void NtfyDestination::report(const AdminReport& report, const EventText& text,
                             const ServerFacts& /*facts*/) {
    m_transport.send(m_endpoint, AlertDelivery(NtfyRequest(report, text, m_token)));
}

void NtfyDestination::test(const EventText& text, std::chrono::system_clock::time_point /*now*/) {
    // Back is borrowed for its "default" priority. Its tags, "igi2,white_check_mark", are then
    // overwritten in place, so a test does not look like a server coming back.
    OutgoingRequest request = NtfyRequest({.kind = WatchEventKind::Back}, text, m_token);
    for (auto& [name, value] : request.headers) {
        if (name == "Tags") {
            value = "igi2,test_tube";
        }
    }
    m_transport.send(m_endpoint, AlertDelivery(std::move(request)));
}
