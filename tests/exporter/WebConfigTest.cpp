// --web.config.file: the files the reader takes and the ones it refuses, the
// bcrypt check, and the basic authentication with its cache and its bound on
// checks at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/Failure.h"
#include "exporter/BasicAuth.h"
#include "exporter/PasswordHash.h"
#include "exporter/Sha256.h"
#include "exporter/WebConfig.h"
#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;

// "scrape-secret" at cost 4 (made with Python's crypt module, which is
// libxcrypt).
constexpr char kHash[] = "$2y$04$abcdefghijklmnopqrstuuKLvVYiVwiPwoRaKwUkZKXFafd3RmqEi";

// Both abilities on, whatever this build can do, so that a case is decided by its text alone.
constexpr WebAbilities kEverything{.tls = true, .bcrypt = true};

// One text and its fate. The problem is a part of the message and not the whole, so some rows give
// only the words that matter and leave the line number out.
struct ConfigCase {
    const char* why;
    std::string text;
    const char* problem;  // nullptr: the text is read
};

TEST(WebConfig, ReadsTheToolkitsSubsetAndRefusesTheRestWithItsLine) {
    const std::string users = std::string("basic_auth_users:\n  prometheus: ") + kHash + "\n";
    // kHash + 7 skips "$2y$04$" and lets a row put its own cost before the same salt and digest.
    // Costs 14 and 15 are the two sides of the limit, while 32 is outside bcrypt's own range and
    // so counts as no hash at all. A certificate or key without its partner is reported at the
    // section's line, as the absent key has none.
    const std::vector<ConfigCase> cases = {
        {"the toolkit's own example form, comments, quotes and a document start",
         "---  # for every exporter here\n"
         "tls_server_config:\n"
         "    cert_file: \"server.crt\"   # PEM\n"
         "    key_file: 'server.key'\n"
         "\n"
         "    client_auth_type: NoClientCert\n"
         "# users\n"
         "basic_auth_users:\r\n"
         "  prometheus: " +
             std::string(kHash) +
             "\n"
             "  'grafana': \"" +
             kHash + "\"\n",
         nullptr},
        {"an empty file: plain HTTP", "", nullptr},
        {"an empty section", "tls_server_config:\nbasic_auth_users:\n", nullptr},
        {"a key the toolkit has not", users + "basic_auth_user:\n",
         "line 3: unknown key 'basic_auth_user'"},
        {"a misspelt key inside a section", "tls_server_config:\n  certfile: a\n",
         "line 2: unknown key 'tls_server_config.certfile'"},
        {"a toolkit key this exporter does not serve",
         "tls_server_config:\n  cert_file: a\n  key_file: b\n  min_version: TLS13\n",
         "line 4: tls_server_config.min_version is not supported"},
        {"client certificates",
         "tls_server_config:\n  client_auth_type: RequireAndVerifyClientCert\n",
         "line 2: tls_server_config.client_auth_type is not supported"},
        {"the HTTP section", "http_server_config:\n  http2: false\n",
         "line 2: http_server_config.http2 is not supported"},
        {"a key deeper than its neighbours",
         "basic_auth_users:\n  a: " + std::string(kHash) + "\n    b: " + kHash + "\n",
         "line 3: indented deeper"},
        {"a key between two levels", "tls_server_config:\n    cert_file: a\n  key_file: b\n",
         "line 3: indented unlike"},
        {"a tab as indentation", "tls_server_config:\n\tcert_file: a\n", "line 2: a tab"},
        {"a sequence", "basic_auth_users:\n  - a\n",
         "line 2: '- a' is YAML this reader does not take"},
        {"a flow mapping", "basic_auth_users: {a: b}\n", "line 1: '{a: b}' is YAML"},
        {"an anchor", "tls_server_config: &tls\n", "line 1: '&tls' is YAML"},
        {"a key twice", users + "basic_auth_users:\n",
         "line 3: the key 'basic_auth_users' is there twice"},
        {"a line that is no key", "tls_server_config\n", "line 1: 'tls_server_config' is no"},
        {"a quote left open", "tls_server_config:\n  cert_file: \"a\n",
         "line 2: a quoted text does not end"},
        {"a section given a value", "basic_auth_users: yes\n",
         "line 1: basic_auth_users holds keys"},
        {"a certificate without its key", "tls_server_config:\n  cert_file: a\n",
         "line 1: tls_server_config has no key_file"},
        {"a key without its certificate", "tls_server_config:\n  key_file: b\n",
         "line 1: tls_server_config has no cert_file"},
        {"a password in clear", "basic_auth_users:\n  prometheus: secret\n",
         "line 2: the password of 'prometheus' is no bcrypt hash"},
        {"another crypt's hash ($6$, SHA-512)",
         "basic_auth_users:\n  a: $6$salt$IxDD3jeSOb5eB1CX5LBsqZFVkJdido3OUILO5Ifz5iwMuTS4XMS130"
         "MTSuDDl3aCI6WouIL9AjRbLCelDCy.g.\n",
         "no bcrypt hash"},
        {"a bcrypt cost past 31", "basic_auth_users:\n  a: $2y$32$" + std::string(kHash + 7) + "\n",
         "no bcrypt hash"},
        {"a bcrypt cost of 14 is taken",
         "basic_auth_users:\n  a: $2y$14$" + std::string(kHash + 7) + "\n", nullptr},
        {"but not 15, a check of two seconds or more",
         "basic_auth_users:\n  a: $2y$15$" + std::string(kHash + 7) + "\n",
         "line 2: the bcrypt cost of 'a' is 15: at most 14 is taken"},
        {"a user without a password", "basic_auth_users:\n  a:\n",
         "basic_auth_users.a needs a value"},
    };
    for (const ConfigCase& c : cases) {
        // New for each case, so that a message left by the case before cannot satisfy this one.
        std::string problem;
        // The folder is empty because these cases look only at whether the text is taken; how file
        // names are joined to the folder is the next test's.
        const std::optional<WebConfig> config = ParseWebConfig(c.text, "", kEverything, problem);
        if (c.problem) {
            EXPECT_FALSE(config) << c.why;
            EXPECT_THAT(problem, HasSubstr(c.problem)) << c.why;
        } else {
            EXPECT_TRUE(config) << c.why << ": " << problem;
        }
    }
}

TEST(WebConfig, TakesTheFilesAndUsersAsWritten) {
    std::string problem;
    // Inside YAML's single quotes a doubled quote is one quote, so 'it''s me' is the user "it's
    // me". The comment after the hash has to be cut off together with the spaces before it, or the
    // hash would not compare equal below.
    const std::optional<WebConfig> config = ParseWebConfig(
        "tls_server_config:\n  cert_file: tls/server.crt\n  key_file: /etc/key.pem\n"
        "basic_auth_users:\n  'it''s me': " +
            std::string(kHash) + "  # comment\n",
        "/etc/zorbalin", kEverything, problem);
    // An assertion, since the lines below look into the optional and must not do so when it is
    // empty.
    ASSERT_TRUE(config) << problem;
    // Relative names are the configuration's folder's, as the toolkit has it.
    EXPECT_EQ(config->certFile, "/etc/zorbalin/tls/server.crt");
    // An absolute name is kept as it is; only the relative one above gets the folder in front.
    EXPECT_EQ(config->keyFile, "/etc/key.pem");
    ASSERT_EQ(config->users.size(), 1u);
    EXPECT_EQ(config->users[0].name, "it's me");
    EXPECT_EQ(config->users[0].hash, kHash);
}

#ifdef ZB_WEB_CONFIG_EXAMPLE
// The example that the package installs is one the reader takes, whole.
TEST(WebConfig, TakesTheShippedExample) {
    std::string problem;
    const std::optional<WebConfig> config =
        ParseWebConfig(WorkingFolder::read(ZB_WEB_CONFIG_EXAMPLE), "", kEverything, problem);
    ASSERT_TRUE(config) << problem;
    // Ties the test to the example's content: it has to set up TLS and name exactly one user, so a
    // change to either there needs a change here.
    EXPECT_TRUE(config->tls());
    EXPECT_EQ(config->users.size(), 1u);
}
#endif

TEST(WebConfig, RefusesWhatTheBuildCannotServe) {
    const std::string tls = "tls_server_config:\n  cert_file: a\n  key_file: b\n";
    const std::string users = std::string("basic_auth_users:\n  a: ") + kHash + "\n";
    std::string problem;
    // Only the ability the text needs is off and the other is on, so the refusal can have no other
    // cause. The bcrypt case below is its mirror image.
    EXPECT_FALSE(ParseWebConfig(tls, "", {.tls = false, .bcrypt = true}, problem));
    EXPECT_THAT(problem, HasSubstr("this build cannot serve TLS"));
    EXPECT_FALSE(ParseWebConfig(users, "", {.tls = true, .bcrypt = false}, problem));
    EXPECT_THAT(problem, HasSubstr("this build cannot check bcrypt passwords"));
    // Lacking TLS is no obstacle to a text that asks for none: an ability is needed only where the
    // file uses it.
    EXPECT_TRUE(ParseWebConfig(users, "", {.tls = false, .bcrypt = true}, problem));
}

TEST(WebConfig, ALoadedFileNamesTheCertificateItCannotRead) {
    // Without TLS the section itself would be refused, before the missing certificate could
    // matter.
    if (!ThisBuildsWebAbilities().tls) {
        GTEST_SKIP() << "this build serves no TLS";
    }
    const WorkingFolder folder;
    // The key is there, so that the certificate is the one thing missing.
    WorkingFolder::write("server.key", "key");
    WorkingFolder::write("web.yml",
                         "tls_server_config:\n  cert_file: missing.crt\n"
                         "  key_file: server.key\n");
    // Caught by hand and not with EXPECT_THROW, because the message is checked too: it must name
    // the file with its folder, not "missing.crt" as the configuration has it.
    try {
        LoadWebConfig(folder.path() + "/web.yml");
        ADD_FAILURE() << "a missing certificate was taken";
    } catch (const Failure& failure) {
        // The failure's message is in code page 1250, so it is turned into UTF-8 before it is
        // compared with the path.
        EXPECT_THAT(cp1250::ToUtf8(failure.message()),
                    HasSubstr("cert_file " + folder.path() + "/missing.crt"));
    }
    EXPECT_THROW(LoadWebConfig(folder.path() + "/none.yml"), Failure);
}

TEST(PasswordHash, ChecksBcryptOfEachPrefix) {
    if (!CanCheckBcrypt()) {
        GTEST_SKIP() << "this build cannot check bcrypt";
    }
    // Openwall's crypt_blowfish test vector, and ours under every prefix.
    EXPECT_TRUE(
        BcryptMatches("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    // kHash + 4 drops "$2y$" and keeps the cost, the salt and the digest. For a plain ASCII
    // password the three prefixes mean the same computation, so one digest serves them all.
    for (const char* prefix : {"$2y$", "$2b$", "$2a$"}) {
        const std::string hash = prefix + std::string(kHash + 4);
        EXPECT_TRUE(BcryptMatches("scrape-secret", hash)) << hash;
        EXPECT_FALSE(BcryptMatches("scrape-secreT", hash)) << hash;
    }
    // A malformed hash is a mismatch and not an error: the call returns false.
    EXPECT_FALSE(BcryptMatches("scrape-secret", "$2y$04$short"));
}

TEST(Sha256, GivesTheStandardsDigests) {
    const auto hex = [](const Sha256Digest& digest) {
        std::string text;
        // Unsigned, because the byte is shifted and then used as an index: a signed 0xe3 would be
        // negative. As it is, it gives 14 and 3, the "e3" that the first digest starts with.
        for (const unsigned char byte : digest) {
            text += "0123456789abcdef"[byte >> 4];
            text += "0123456789abcdef"[byte & 15];
        }
        return text;
    };
    EXPECT_EQ(hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks, the length in the second.
    EXPECT_EQ(hex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

std::string Basic(const std::string& base64) {
    return "Basic " + base64;
}

TEST(BasicAuth, ReadsOnlyTheBasicSchemesCredentials) {
    // The user and the password are compared only where the header is read; in the other rows they
    // are empty and say nothing about what the call leaves in its arguments.
    struct Case {
        std::string header;
        bool read;
        const char* user;
        const char* password;
    };
    // The rows that are read show what is tolerated: the scheme in lower case, several spaces
    // after it, and an empty user name. The one of bad length has 13 characters, while base64
    // comes in groups of four.
    const std::vector<Case> cases = {
        {"Basic dXNlcjpwYXNz", true, "user", "pass"},
        {"basic   dXNlcjpwOmFzcw==", true, "user", "p:ass"},  // only the first ':' parts
        {"Basic OnA=", true, "", "p"},
        {"Bearer dXNlcjpwYXNz", false, "", ""},
        {"Basic dXNlcnBhc3M=", false, "", ""},   // "userpass": no colon
        {"Basic dXNlcjpwYXNz=", false, "", ""},  // bad length
        {"Basic dXNl*jpwYXNz", false, "", ""},
        {"Basic", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string user;
        std::string password;
        EXPECT_EQ(DecodeBasicCredentials(c.header, user, password), c.read) << c.header;
        if (c.read) {
            EXPECT_EQ(user, c.user) << c.header;
            EXPECT_EQ(password, c.password) << c.header;
        }
    }
}

// A checker that takes any password starting with "ok" and counts its calls.
struct CountingChecker {
    // Held by pointer, so that copies of the checker add to one count that the test can read from
    // its own, and the const call operator can still raise it.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // The hash is not looked at: no bcrypt runs, so these tests work in a build that cannot check
    // it.
    bool operator()(const std::string& password, const std::string&) const {
        ++*calls;
        // A search from the right starting at position 0 can match only at the very start, so this
        // is a test for the prefix.
        return password.rfind("ok", 0) == 0;
    }
};

// Base64 by hand: three bytes make 24 bits, which are written as four digits of 6 bits. An empty
// user with the password "p" gives the two bytes ":p" and thus "OnA=", the same text as in the
// table above.
std::string Credentials(const std::string& user, const std::string& password) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string bytes = user + ":" + password;
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char keeps a byte above 127 from being extended with its sign and
        // spilling ones into the upper bits of the block.
        std::uint32_t block = static_cast<unsigned char>(bytes[i]) << 16;
        // Bytes past the end count as zero bits, and below an equals sign takes the place of each
        // digit that would hold nothing else.
        block |= i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0;
        block |= i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        text += kDigits[(block >> 18) & 63];
        text += kDigits[(block >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(block >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[block & 63] : '=';
    }
    return Basic(text);
}

TEST(BasicAuth, ChecksAPairOnceAndEveryWrongOneEachTime) {
    const CountingChecker checker;
    BasicAuth auth({{.name = "prometheus", .hash = kHash}}, checker);

    EXPECT_TRUE(auth.allows(Credentials("prometheus", "ok-1")));
    EXPECT_TRUE(auth.allows(Credentials("prometheus", "ok-1")));
    // The second call was answered from the kept pass, so the count is still 1.
    EXPECT_EQ(*checker.calls, 1) << "a scrape with known credentials costs no bcrypt";

    EXPECT_FALSE(auth.allows(Credentials("prometheus", "wrong")));
    EXPECT_FALSE(auth.allows(Credentials("prometheus", "wrong")));
    // One check from before and one for each of the two wrong tries: 1 + 2 = 3.
    EXPECT_EQ(*checker.calls, 3) << "a failure is never kept as a pass";

    // Another user with a password that would pass: checked (the same time
    // as a user's) and refused.
    EXPECT_FALSE(auth.allows(Credentials("grafana", "ok-1")));
    EXPECT_EQ(*checker.calls, 4);

    EXPECT_FALSE(auth.allows(""));
    EXPECT_FALSE(auth.allows("Basic !!!!"));
    EXPECT_EQ(*checker.calls, 4) << "what is no credentials costs no check";
}

TEST(BasicAuth, KeepsABoundedNumberOfPasses) {
    const CountingChecker checker;
    BasicAuth auth({{.name = "prometheus", .hash = kHash}}, checker);
    const int kept = static_cast<int>(BasicAuth::kRemembered);
    // Runs to kept inclusive, which makes kept + 1 different passwords, one more than there is
    // room for, so exactly one pass has to go.
    for (int i = 0; i <= kept; ++i) {
        ASSERT_TRUE(auth.allows(Credentials("prometheus", "ok" + std::to_string(i))));
    }
    EXPECT_EQ(*checker.calls, kept + 1);
    EXPECT_TRUE(auth.allows(Credentials("prometheus", "ok" + std::to_string(kept))));
    EXPECT_EQ(*checker.calls, kept + 1) << "the newest is kept";
    // Asked last on purpose: this pass is kept anew and takes another's place, so asking it before
    // the newest would disturb what is being measured.
    EXPECT_TRUE(auth.allows(Credentials("prometheus", "ok0")));
    EXPECT_EQ(*checker.calls, kept + 2) << "the oldest was forgotten";
}

// A flood of wrong passwords: the checks it needs beyond the few at once are
// refused at once (busy), never queued, and a known pair is still let in.
TEST(BasicAuth, RunsAFewChecksAtOnceAndRefusesMoreWithoutWaiting) {
    // Guards inside and open, which the checker's threads and the test's own thread both use.
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    bool open = false;
    BasicAuth auth({{.name = "prometheus", .hash = kHash}},
                   [&](const std::string& password, const std::string&) {
                       // Returns before it touches the lock, so the good pair can be checked on
                       // the test's own thread without anyone there to open the gate.
                       if (password == "ok") {
                           return true;
                       }
                       std::unique_lock lock(mutex);
                       ++inside;
                       changed.notify_all();
                       // The wait gives the mutex up while it sleeps, which lets the next check
                       // come in and be counted. Each of them stays here, holding its place, until
                       // open is set.
                       changed.wait(lock, [&] { return open; });
                       return false;
                   });
    // Puts the pair among the kept passes while places are still free; later it would be Busy. It
    // is also the last assertion that may end the test early, since no thread is running yet.
    ASSERT_TRUE(auth.allows(Credentials("prometheus", "ok")));

    std::vector<std::thread> checks;
    for (int i = 0; i < BasicAuth::kChecksAtOnce; ++i) {
        // The index is copied, because the loop goes on changing it while the threads run; each
        // thread thus has a wrong password of its own.
        checks.emplace_back([&auth, i] {
            EXPECT_EQ(auth.judge(Credentials("prometheus", "wrong" + std::to_string(i))),
                      BasicAuth::Verdict::Refused);
        });
    }
    {
        std::unique_lock lock(mutex);
        // Waits until every place is taken. Asked any sooner, the next pair could find one free,
        // run its own check and get stuck in it.
        changed.wait(lock, [&] { return inside == BasicAuth::kChecksAtOnce; });
    }
    // If this were queued instead of refused, the test would hang, for the gate opens only further
    // down. From here to the joins the checks are expectations: leaving early would destroy
    // threads still running, which ends the program.
    EXPECT_EQ(auth.judge(Credentials("prometheus", "one more")), BasicAuth::Verdict::Busy);
    EXPECT_EQ(auth.judge(Credentials("grafana", "ok")), BasicAuth::Verdict::Busy)
        << "an unknown user needs a check too";
    EXPECT_EQ(auth.judge(Credentials("prometheus", "ok")), BasicAuth::Verdict::Allowed)
        << "a known pair needs no check";
    // Refused and not Busy even with no place free, since a header that does not decode needs no
    // check.
    EXPECT_EQ(auth.judge("Basic !!!!"), BasicAuth::Verdict::Refused);
    {
        // Set under the lock, so that a checker cannot read the old value, miss the notification
        // and then sleep for good.
        const std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    // Joined before the last question, so that the checks have ended and given their places back,
    // and before the locals they refer to go away.
    for (std::thread& check : checks) {
        check.join();
    }
    // The checker passes this password, so Refused comes from the unknown user; Busy would mean
    // that a place was not given back.
    EXPECT_EQ(auth.judge(Credentials("grafana", "ok")), BasicAuth::Verdict::Refused)
        << "the places are free again";
}

}  // namespace
