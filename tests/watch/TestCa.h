#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

#include "support/WorkingFolder.h"
#include "webhookstandin/FakeEndpoint.h"

// A CA of the test's own (ca.pem, handed to zorbalin-watch with --ca-file)
// and a certificate it signed for 127.0.0.1, made by Debian's openssl in the
// working folder: the local endpoints speak HTTPS as the real ones do.
inline FakeEndpoint::Tls MakeTestCa() {
    WorkingFolder::write("server.ext", "subjectAltName=IP:127.0.0.1\n");
    const std::vector<std::string> steps[] = {
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Zorbalin test CA"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
        {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
    };
    for (const std::vector<std::string>& step : steps) {
        QStringList arguments;
        for (const std::string& argument : step) {
            arguments.append(QString::fromStdString(argument));
        }
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        EXPECT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0)
            << openssl.readAllStandardError().toStdString();
    }
    return {.certificate = "server.pem", .key = "server.key"};
}
