/*
 * Builds the exporter's HTML page by joining strings, with nothing kept between calls.
 * LandingPageHtml writes the fixed frame and has Targets and Recent fill in their tables, and both
 * end each row with the links of ProbeLinks. Version, targets, names and outcomes pass through
 * EscapeHtml as they enter the markup. What the target list holds goes through cp1250::ToUtf8
 * first, because the page declares UTF-8.
 */
#include "exporter/LandingPage.h"

#include <cstdio>

#include "base/UtcTime.h"

namespace {

// Takes the target as plain UTF-8, not yet escaped. The query escape comes first, for the URL,
// then the HTML escape, for the attribute: "a&b" becomes "a%26b", so its "&" cannot start a second
// parameter.
std::string ProbeLinks(const std::string& target) {
    const std::string href = "probe?target=" + EscapeHtml(EscapeQueryValue(target));
    return "<a href=\"" + href + "\">probe</a> <a href=\"" + href + "&amp;debug=true\">debug</a>";
}

// A restricted list without servers gives a table with its heading row alone.
std::string Targets(const TargetList& targets) {
    if (!targets.restricted()) {
        return "<p>Any target may be probed: no --targets file was given. For example "
               "<a href=\"probe?target=127.0.0.1:26001\">probe?target=127.0.0.1:26001</a>.</p>\n";
    }
    const std::vector<ServerAddress>& servers = targets.servers();
    std::string html = "<table>\n<tr><th>target</th><th>name</th><th></th></tr>\n";
    for (std::size_t i = 0; i < servers.size() && i < kLandingPageTargets; ++i) {
        const std::string target = cp1250::ToUtf8(Describe(servers[i]));
        html += "<tr><td>" + EscapeHtml(target) + "</td><td>" +
                EscapeHtml(cp1250::ToUtf8(servers[i].name)) + "</td><td>" + ProbeLinks(target) +
                "</td></tr>\n";
    }
    html += "</table>\n";
    // The test also keeps the unsigned subtraction from wrapping: 512 servers give 500 rows and
    // "and 12 more.", while exactly 500 give no such line.
    if (servers.size() > kLandingPageTargets) {
        html += "<p>and " + std::to_string(servers.size() - kLandingPageTargets) + " more.</p>\n";
    }
    return html;
}

std::string Recent(const std::vector<RecentProbe>& recent) {
    if (recent.empty()) {
        return "<p>No probe yet.</p>\n";
    }
    std::string html =
        "<table>\n<tr><th>time (UTC)</th><th>target</th><th>outcome</th><th>took</th>"
        "<th></th></tr>\n";
    for (const RecentProbe& probe : recent) {
        char took[32];
        // The duration counts seconds as a double, so 0.01234 is shown as "12.3 ms".
        std::snprintf(took, sizeof took, "%.1f ms", probe.duration.count() * 1000);
        html += "<tr><td>" + UtcTimeText(probe.time, UtcForm::Readable) + "</td><td>" +
                EscapeHtml(probe.target) + "</td><td>" + EscapeHtml(probe.outcome) + "</td><td>" +
                took + "</td><td>" + ProbeLinks(probe.target) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so an "&" written here is not escaped again: "<" ends as "&lt;",
    // not "&amp;lt;". The bytes of a multi-byte UTF-8 character match no case and are copied as
    // they are.
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string EscapeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        // char may be signed, and a negative value shifted right would index before the digits. As
        // unsigned, 0xC5 gives the digits 12 and 5, so "%C5".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == ':';
        if (plain) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return escaped;
}

std::string LandingPageHtml(const LandingPage& page) {
    return "<!DOCTYPE html>\n"
           "<html><head><meta charset=\"utf-8\"><title>zorbalin-exporter</title></head><body>\n"
           "<h1>zorbalin-exporter</h1>\n"
           "<p>IGI 2 server status for Prometheus. Version " +
           EscapeHtml(page.version) +
           ".</p>\n"
           "<ul><li><a href=\"metrics\">metrics</a>: the exporter's own</li>\n"
           "<li>probe?target=HOST:PORT: one server's status; with &amp;debug=true, an account "
           "of the probe in plain text</li>\n"
           "<li><a href=\"sd\">sd</a>: the targets for Prometheus' HTTP service discovery</li>\n"
           "<li><a href=\"-/healthy\">-/healthy</a> and <a href=\"-/ready\">-/ready</a>: for "
           "service managers; POST -/reload reads the targets file again</li></ul>\n"
           "<h2>Targets</h2>\n" +
           Targets(page.targets) + "<h2>Last probes</h2>\n" + Recent(page.recent) +
           "</body></html>\n";
}
