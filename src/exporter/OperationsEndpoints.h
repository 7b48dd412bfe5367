#pragma once

#include <httplib.h>

class Exporter;

// The endpoints a service manager, a load balancer and Prometheus' service
// discovery use, beside /probe and /metrics:
//   GET /-/healthy    200 while the process serves
//   GET /-/ready      200 once it takes requests (the list is read before)
//   POST /-/reload    reads the --targets file again, as SIGHUP does: 200
//                     when read, 200 too when there is no file (nothing to
//                     do), 500 when it cannot be read (the old list stays)
//   GET /sd           the list for http_sd_configs
// The reload itself is ReloadTargets, which the server answers before the
// library would read a body (RequestBounds.h).
void ServeOperations(httplib::Server& server, Exporter& exporter);

// POST or PUT /-/reload: reads the --targets file again and says how it went.
httplib::Server::Handler ReloadTargets(Exporter& exporter);
