#include "exporter/OperationsEndpoints.h"

#include "exporter/Exporter.h"

namespace {

constexpr char kPlainText[] = "text/plain; charset=utf-8";

}  // namespace

void ServeOperations(httplib::Server& server, Exporter& exporter) {
    server.Get("/-/healthy", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Healthy.\n", kPlainText);
    });
    // The list is read and the port bound before the first request is taken,
    // so whoever gets an answer at all may send probes.
    server.Get("/-/ready", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Ready.\n", kPlainText);
    });
    // A reload changes what the exporter does; a link followed or a page
    // prefetched must not do it.
    server.Get("/-/reload", [](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "POST, PUT");
        response.set_content("a reload is asked for with POST\n", kPlainText);
    });
    server.Get("/sd", [&exporter](const httplib::Request&, httplib::Response& response) {
        const ExporterAnswer answer = exporter.serviceDiscovery();
        response.status = answer.httpStatus;
        response.set_content(answer.body, answer.contentType.c_str());
    });
}

httplib::Server::Handler ReloadTargets(Exporter& exporter) {
    return [&exporter](const httplib::Request&, httplib::Response& response) {
        const ReloadOutcome outcome = exporter.reloadTargets();
        response.status = outcome.result == ReloadOutcome::Result::Failed ? 500 : 200;
        response.set_content(outcome.message + "\n", kPlainText);
    };
}
