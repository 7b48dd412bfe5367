// The exporter behind --web.config.file on 127.0.0.1: every path asks for
// the password, and with TLS /metrics answers over HTTPS to a client that
// trusts the certificate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "base/Failure.h"
#include "exporter/Exporter.h"
#include "exporter/HttpServer.h"
#include "exporter/PasswordHash.h"
#include "exporter/RawConnection.h"
#include "exporter/WebConfig.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// "scrape-secret" at cost 4 (made with Python's crypt module, which is
// libxcrypt).
constexpr char kHash[] = "$2y$04$abcdefghijklmnopqrstuuKLvVYiVwiPwoRaKwUkZKXFafd3RmqEi";

// The target list is empty, so the web tests hang on the web configuration alone and not on which
// targets are allowed.
ExporterSettings Defaults() {
    return {.timeouts = {}, .maxConcurrentProbes = 2, .playerMetrics = false, .targets = {}};
}

// An exporter with a web configuration serving on a free port of 127.0.0.1.
class WebExporter {
public:
    explicit WebExporter(const WebConfig& web, const ServingBounds& bounds = {},
                         Prober prober = ProbeOverUdp)
        : m_exporter(Defaults(), std::move(prober)), m_server(m_exporter, 2, web, bounds) {
        m_port = m_server.bind({.host = "127.0.0.1", .port = 0});
        m_thread = std::thread([this] { m_server.serve(); });
        while (!m_server.running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~WebExporter() {
        m_server.stop();
        m_thread.join();
    }
    WebExporter(const WebExporter&) = delete;
    WebExporter& operator=(const WebExporter&) = delete;

    int port() const { return m_port; }

private:
    // The order of the members matters: the server is built on the exporter, so the exporter comes
    // first and, as members are destroyed in reverse, goes after the server.
    Exporter m_exporter;
    HttpServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST(ExporterWeb, EveryPathAsksForThePassword) {
    // Where bcrypt cannot be checked even the right password could not be told from a wrong one,
    // so the 200 expected below would mean nothing.
    if (!CanCheckBcrypt()) {
        GTEST_SKIP() << "this build cannot check bcrypt";
    }
    const WebExporter exporter(
        {.certFile = {}, .keyFile = {}, .users = {{.name = "prometheus", .hash = kHash}}});
    httplib::Client client("127.0.0.1", exporter.port());
    client.set_read_timeout(30s);

    // "/nothing" is no page of the exporter, yet 401 is expected and not 404: the password is
    // asked for before the path is looked at.
    for (const char* path : {"/metrics", "/", "/probe?target=127.0.0.1:1", "/nothing"}) {
        const httplib::Result anonymous = client.Get(path);
        // A Result converts to false when no HTTP answer came at all; reading its status then
        // would be reading through a null pointer, hence ASSERT and not EXPECT.
        ASSERT_TRUE(anonymous) << path;
        EXPECT_EQ(anonymous->status, 401) << path;
        EXPECT_EQ(anonymous->get_header_value("WWW-Authenticate"),
                  "Basic realm=\"zorbalin-exporter\"")
            << path;
    }
    client.set_basic_auth("prometheus", "wrong");
    const httplib::Result wrong = client.Get("/metrics");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);

    client.set_basic_auth("prometheus", "scrape-secret");
    // The second scrape sends the same name and password again, so a check that passes only the
    // first time would show.
    for (int scrape = 0; scrape < 2; ++scrape) {
        const httplib::Result right = client.Get("/metrics");
        ASSERT_TRUE(right);
        EXPECT_EQ(right->status, 200);
        EXPECT_THAT(right->body, HasSubstr("zorbalin_exporter"));
    }
}

#ifdef ZB_OPENSSL
// A certificate for 127.0.0.1 made for this test alone, valid for a day.
void MakeCertificate(const std::string& folder) {
    // -nodes leaves the key without a passphrase, so nothing waits for one to be typed. The client
    // connects to an IP address, which is why the certificate names it in subjectAltName as IP and
    // not only in the subject.
    const std::string command = std::string(ZB_OPENSSL) +
                                " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                                " -nodes -days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                folder + "/server.key -out " + folder + "/server.crt 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(ExporterWeb, ServesMetricsOverTlsWithThePassword) {
    const WorkingFolder folder;
    MakeCertificate(folder.path());
    // The certificate and key are named without a folder, while LoadWebConfig gets the full path
    // of web.yml: the names have to be found beside that file.
    WorkingFolder::write("web.yml", std::string("tls_server_config:\n"
                                                "  cert_file: server.crt\n"
                                                "  key_file: server.key\n"
                                                "basic_auth_users:\n"
                                                "  prometheus: ") +
                                        kHash + "\n");
    const WebExporter exporter(LoadWebConfig(folder.path() + "/web.yml"));

    httplib::SSLClient client("127.0.0.1", exporter.port());
    // The certificate is self-signed and therefore its own authority: given as the CA file, it
    // lets the client verify the server with no other certificate installed.
    client.set_ca_cert_path((folder.path() + "/server.crt").c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(30s);
    client.set_basic_auth("prometheus", "scrape-secret");
    const httplib::Result response = client.Get("/metrics");
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_THAT(response->body, HasSubstr("zorbalin_exporter"));

    // Plain HTTP to the TLS port gets no metrics.
    httplib::Client plain("127.0.0.1", exporter.port());
    plain.set_read_timeout(5s);
    plain.set_basic_auth("prometheus", "scrape-secret");
    const httplib::Result refused = plain.Get("/metrics");
    // Both ends are accepted: a connection that breaks without an HTTP answer, or an answer with a
    // status other than 200.
    EXPECT_TRUE(!refused || refused->status != 200);
}

// Over TLS too, the whole head (the handshake with it) must come within the
// I/O time-out of the connection: a client that sends its handshake a byte
// at a time (each read waits less than the time-out) is cut long before it
// is done. A request whose head came in time is answered however long its
// probe takes.
TEST(ExporterWeb, OverTlsTheHandshakeAndHeadComeWithinTheTimeOut) {
    const WorkingFolder folder;
    MakeCertificate(folder.path());
    WorkingFolder::write("web.yml",
                         "tls_server_config:\n"
                         "  cert_file: server.crt\n"
                         "  key_file: server.key\n");
    const auto slowProbe = [](const ServerAddress&, std::chrono::milliseconds) {
        std::this_thread::sleep_for(1500ms);
        QueryResult result;
        result.outcome = {QueryFailure::NoAnswer, "no answer"};
        return result;
    };
    const WebExporter exporter(LoadWebConfig(folder.path() + "/web.yml"), {.ioTimeout = 500ms},
                               slowProbe);

    // A TLS record of a handshake message of 512 bytes, then its bytes.
    RawConnection connection(exporter.port());
    ASSERT_TRUE(connection.connected());
    constexpr int kSteps = 100;
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread sending([&] {
        connection.send(std::string("\x16\x03\x01\x02\x00\x01", 6));
        for (; sent < kSteps && !stop; ++sent) {
            if (!connection.send(std::string(1, '\0'))) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    bool closed = false;
    connection.receiveUntilClosed(30s, closed);
    stop = true;
    sending.join();
    EXPECT_TRUE(closed) << "the connection was kept";
    EXPECT_LT(sent.load(), kSteps) << "the whole handshake was taken";

    httplib::SSLClient client("127.0.0.1", exporter.port());
    client.set_ca_cert_path((folder.path() + "/server.crt").c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(30s);
    const httplib::Result probed = client.Get("/probe?target=127.0.0.1:1");
    ASSERT_TRUE(probed) << httplib::to_string(probed.error());
    EXPECT_EQ(probed->status, 200);
    EXPECT_THAT(probed->body, HasSubstr("probe_success 0"));
}

TEST(ExporterWeb, RefusesACertificateItCannotUse) {
    const WorkingFolder folder;
    WorkingFolder::write("server.crt", "not a certificate\n");
    WorkingFolder::write("server.key", "not a key\n");
    WorkingFolder::write("web.yml",
                         "tls_server_config:\n"
                         "  cert_file: server.crt\n"
                         "  key_file: server.key\n");
    Exporter exporter(Defaults());
    // Both files exist but hold no PEM text. Loading the configuration and building the server are
    // in one expression, so a Failure from either passes, and it has to come before any bind().
    EXPECT_THROW(HttpServer(exporter, 2, LoadWebConfig(folder.path() + "/web.yml")), Failure);
}
#endif

}  // namespace
