#include "exporter/ServiceDiscovery.h"

#include <set>

#include "base/Strings.h"
#include "logfmt/Log.h"

std::string ServiceDiscoveryJson(const TargetList& targets) {
    std::string json = "[";
    // A server listed twice (under two names, or in two cases of its host
    // name) is one target: Prometheus would scrape each group's target.
    std::set<std::string> given;
    for (const ServerAddress& server : targets.servers()) {
        if (!given.insert(AsciiLower(cp1250::ToUtf8(Describe(server)))).second) {
            continue;
        }
        if (json.size() > 1) {
            json += ",";
        }
        json +=
            "\n  {\"targets\":[" + JsonString(cp1250::ToUtf8(Describe(server))) + "],\"labels\":{";
        if (!server.name.empty()) {
            json += "\"list_name\":" + JsonString(cp1250::ToUtf8(server.name));
        }
        json += "}}";
    }
    return json + (json.size() > 1 ? "\n]\n" : "]\n");
}
