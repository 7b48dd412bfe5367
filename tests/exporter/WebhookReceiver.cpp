// A stand-in for the chat services' webhook endpoints (Discord, Telegram, a
// generic webhook) in the alerting tests: it listens on 127.0.0.1, prints
// "listening on 127.0.0.1:PORT", answers every POST with 204 (Discord's
// answer) or a Telegram-like "ok", and appends each request to the file
// named on its command line, one line each: the path, a space and the body
// with its line breaks turned into spaces.
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: webhook-receiver FILE\n";
        return 64;
    }
    const std::string file = argv[1];
    httplib::Server server;
    server.Post(R"(/.*)", [&file](const httplib::Request& request, httplib::Response& response) {
        std::string body = request.body;
        std::replace(body.begin(), body.end(), '\n', ' ');
        std::replace(body.begin(), body.end(), '\r', ' ');
        std::ofstream(file, std::ios::app) << request.path << ' ' << body << '\n';
        if (request.path.find("/telegram") == 0) {
            // What Telegram's sendMessage answers, as far as Alertmanager reads it.
            response.set_content(R"({"ok":true,"result":{"message_id":1,"date":0,"text":"",)"
                                 R"("chat":{"id":-1001234567890,"type":"supergroup"}}})",
                                 "application/json");
        } else {
            response.status = 204;
        }
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "webhook-receiver: cannot listen on 127.0.0.1\n";
        return 69;
    }
    std::cout << "listening on 127.0.0.1:" << port << std::endl;
    return server.listen_after_bind() ? 0 : 69;
}
