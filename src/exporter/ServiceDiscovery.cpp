#include "exporter/ServiceDiscovery.h"

#include "exporter/Log.h"

std::string ServiceDiscoveryJson(const TargetList& targets) {
    std::string json = "[";
    for (const ServerAddress& server : targets.servers()) {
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
