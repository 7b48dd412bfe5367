#pragma once

#include <cstdint>

#include "base/Text.h"

// One thing zorbalin-watch did, or could not do, as the administrator of a
// server it has the password for: each is told once, as one message to every
// destination, never once per poll.
enum class AdminReportKind {
    BanLifted,           // a ban whose time was up is lifted
    BanCarried,          // a ban of another listed server is carried out here
    CarriedBanLifted,    // lifted here with the other server's ban it carried
    NeedsAdministrator,  // an action could not be done or confirmed: `why`
    PasswordRefused,     // the server did not take the password
    ConsoleDropping,     // the console logged the service out again and again
    // A rule tells the administrators: its own words (a Tell), what it
    // would do in a dry run, that the rules paused or resumed, that a hook
    // failed or the map rotation did not come back: `why`, from `rule`.
    RuleTold,
};

struct AdminReport {
    AdminReportKind kind = AdminReportKind::NeedsAdministrator;
    Text nick{};     // the ban's player, where there is one
    Text address{};  // and his address
    std::int64_t banId = 0;
    Text fromServer{};  // BanCarried, CarriedBanLifted: the server whose ban it carries
    Text why{};         // NeedsAdministrator: what the administration core said
    int relogins = 0;   // ConsoleDropping: logins in the last hour
    Text rule{};        // RuleTold: the rule's name
    bool operator==(const AdminReport&) const = default;
};

// The report's name in logs and in the webhook's "event": "ban_lifted",
// "ban_carried", "carried_ban_lifted", "needs_administrator", "password_refused",
// "console_dropping", "rule".
const char* ReportName(AdminReportKind kind);
