#include <gtest/gtest.h>

#include <QBuffer>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/http/HTTPFixture.h"

namespace {

std::string Page(const std::string& status, const std::string& title, const std::string& text,
                 const std::string& extra = {}) {
    return "HTTP/1.0 " + status + "\r\n" + extra +
           "Content-Type: text/html\r\n\r\n<HTML><HEAD><TITLE>Tunora - " + title +
           "</TITLE></HEAD>\r\n<BODY><H1>" + text + "</H1><BR></BODY></HTML>\r\n\r\n";
}
const std::string kNotFound = Page("404 Not Found", "Not Found", "Object not found.");
const std::string kUnauthorized = Page("401 Unauthorized", "Unauthorized", "Access unauthorized.",
                                       "WWW-Authenticate: Basic realm=\"Tunora\"\r\n");
const std::string kNotAllowed =
    Page("405 Method Not Allowed", "Method Not Allowed", "Method not allowed.");

std::string Redirect(const std::string& url) {
    return Page("301 Moved Permanently", "Document Moved",
                "Object Moved <A HREF=\"" + url + "\"> to here</A>.", "Location: " + url + "\r\n");
}

std::string Playlist(const std::string& host, const std::string& name) {
    const std::string url = "http://" + host + "/" + name + ".mp2";
    const std::string body = url +
                             "\r\n[playlist]\r\nNumberOfEntries=1\r\nVersion=2\r\nFile1=" + url +
                             "\r\nTitle1=Tunora - Radio One\r\nLength1=-1\r\n";
    return "HTTP/1.0 200 OK\r\nContent-Type: audio/scpls\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

using HTTPServerTest = HTTPFixture;

}  // namespace

// With a password set, every request gets its answer: "/" is redirected to index.htm on the
// asked host without a password; then come authentication (loopback is exempt), the ".." and
// method checks and routing; escapes outside the table stay (so %2E%2E is no ".."); playlists
// name the ".mp2" address on the asked host (":80" added), else the local address and port.
TEST_F(HTTPServerTest, AnswersEachRequest) {
    settings.WriteString(Setting::ServerPassword, QStringLiteral("Secret"));
    const std::string auth = "Authorization: Basic YW55b25lOnNFQ1JFVA==\r\n";
    const std::string local = "127.0.0.1:" + std::to_string(port);
    const struct {
        bool remote;
        std::string request;
        std::string answer;
    } cases[] = {
        {true, "GET / HTTP/1.0\r\nHost: radio.example:8080\r\n",
         Redirect("http://radio.example:8080/index.htm")},
        {true, "GET / HTTP/1.0\r\n", Redirect("http://" + local + "/index.htm")},
        {true, "POST /../x HTTP/1.0\r\n", kUnauthorized},
        {true, "GET /x HTTP/1.0\r\nAuthorization: Basic dXNlcjpXcm9uZw==\r\n", kUnauthorized},
        {true, "GET /nothing.txt HTTP/1.0\r\n", kUnauthorized},
        {false, "GET /nothing.txt HTTP/1.0\r\n", kNotFound},
        {true, "POST /index.htm HTTP/1.0\r\n" + auth, kNotAllowed},
        {true, "GET /a/../nothing.txt HTTP/1.0\r\n" + auth, kNotAllowed},
        {true, "GET /nothing.txt HTTP/1.0\r\n" + auth, kNotFound},
        {true, "GET /services.csv\r\n" + auth, kNotFound},  // no blank after the path
        {false, "GET /%2E%2E/services.csv HTTP/1.0\r\n", kNotFound},
        {false, "GET /%2520..x HTTP/1.0\r\n", kNotAllowed},
        {false, "GET /services%2Ecsv HTTP/1.0\r\n", kNotFound},
        {false, "GET /services.csv?x=1 HTTP/1.0\r\n", kNotFound},
        {false, "GET /49374.m3u HTTP/1.0\r\nHost: radio.example\r\n",
         Playlist("radio.example:80", "49374")},
        {false, "GET /49374.PLS HTTP/1.0\r\nhost: radio.example:8000\r\n",
         Playlist("radio.example:8000", "49374")},
        {false, "GET /49374.xpl HTTP/1.0\r\n", Playlist(local, "49374")},
        {false, "GET /%24c0de.m3u HTTP/1.0\r\nHost: h:1\r\n", Playlist("h:1", "$c0de")},
        {false, "GET /12345.m3u HTTP/1.0\r\n", kNotFound},
    };
    for (const auto& c : cases) {
        remote = c.remote;
        EXPECT_EQ(Get(c.request + "\r\n"), c.answer) << c.request;
    }

    // Over IPv6 loopback (with the check not injected away) no password is asked either.
    remote = false;
    if (TestClient(port, "::1").IsConnected()) {
        EXPECT_EQ(Exchange(port, "GET /nothing.txt HTTP/1.0\r\n\r\n", "::1"), kNotFound);
        EXPECT_EQ(Exchange(port, "GET / HTTP/1.0\r\n\r\n", "::1"),
                  Redirect("http://[::1]:" + std::to_string(port) + "/index.htm"));
    }
}

// A client that keeps sending without ending its head is cut off without an answer, and one
// that sends nothing keeps its connection until the idle time-out (not tested for 30 s here:
// only that it is not answered early).
TEST_F(HTTPServerTest, ClosesAnOverlongHeadWithoutAnswer) {
    const std::string answer = Pumped([this] {
        TestClient client(port);
        std::string head = "GET /x HTTP/1.0\r\n";
        while (head.size() < 5000) {
            head += "X-Filler: 0123456789012345678901234567890123456789\r\n";
        }
        client.Send(head);
        return client.ReadAll();
    });
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(Pumped([this] { return TestClient(port).ClosedWithin(1500); }));
}

// Finished sessions wait in a cache of six threads: ten requests served at once (each waits for
// the main thread) leave six idle threads, and the cached threads serve the next requests.
TEST_F(HTTPServerTest, KeepsSixIdleThreads) {
    Settle(k12B);
    ASSERT_NE(tables.AddService(0xC0DF, 0, QStringLiteral("Gone"), u'A', 1, k12B), 0);
    const std::string request = "GET /49375.mp2 HTTP/1.0\r\n\r\n";  // not on air: a clip
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<TestClient>(port));
    }
    ASSERT_TRUE(PollUntil([this] { return server->SessionCount() == 10; }));
    for (const auto& client : clients) {
        client->Send(request);
    }
    // The main thread does not turn here, so every session stays busy with its request.
    for (int i = 0; i < 500 && (server->HeadWaitCount() > 0 || server->SessionCount() < 10); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server->HeadWaitCount(), 0);
    const std::vector<std::string> answers = Pumped([&clients] {
        std::vector<std::string> all;
        for (const auto& client : clients) {
            all.push_back(client->ReadAll());
        }
        return all;
    });
    EXPECT_EQ(answers[0].rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(answers, std::vector<std::string>(10, answers[0]));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(PollUntil([this] { return server->SessionCount() == 0; }));
        EXPECT_EQ(server->IdleThreadCount(), THTTPServer::kIdleThreads);
        EXPECT_EQ(Get(request), answers[0]);
    }
}

// Connections without a complete head hold no session thread: with 200 silent ones open, a head
// that arrives in pieces is answered by one thread, and the silent ones stay open, unanswered.
TEST_F(HTTPServerTest, SilentConnectionsWaitWithoutAThread) {
    std::vector<std::unique_ptr<TestClient>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<TestClient>(port));
    }
    ASSERT_TRUE(PollUntil([this] { return server->HeadWaitCount() == 200; }));
    EXPECT_EQ(server->SessionCount(), 200);
    const std::string answer = Pumped([this] {
        TestClient client(port);
        client.Send("GET /nothing.t");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client.Send("xt HTTP/1.0\r\n\r\n");
        return client.ReadAll();
    });
    EXPECT_EQ(answer, kNotFound);
    ASSERT_TRUE(PollUntil([this] { return server->SessionCount() == 200; }));
    EXPECT_EQ(server->IdleThreadCount(), 1);
    EXPECT_FALSE(silent.front()->ClosedWithin(100));
    EXPECT_FALSE(silent.back()->ClosedWithin(100));
}

// At the cap a newcomer takes the place of the oldest connection that has not sent its request
// head, so silent connections cannot lock real clients out; the others stay open.
TEST_F(HTTPServerTest, EvictsTheOldestSilentConnectionAtTheCap) {
    constexpr int kCap = 40;
    server = std::make_unique<THTTPServer>(settings, tables, control, 0, THTTPServer::LocalCheck(),
                                           kCap);
    port = server->Port();
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < kCap; ++i) {
        idle.push_back(std::make_unique<TestClient>(port));
        ASSERT_TRUE(idle.back()->IsConnected());
        ASSERT_TRUE(PollUntil([&] { return server->SessionCount() == i + 1; }));
    }
    EXPECT_EQ(Get("GET /nothing.txt HTTP/1.0\r\n\r\n"), kNotFound);
    EXPECT_TRUE(idle[0]->ClosedWithin(2000));
    EXPECT_FALSE(idle[1]->ClosedWithin(200));
}

// The port comes from "ServerPort"; a port already taken gives the error box and no server.
TEST_F(HTTPServerTest, ReportsAPortInUse) {
    settings.WriteInteger(Setting::ServerPort, port);
    THTTPServer second(settings, tables, control);
    EXPECT_FALSE(second.IsActive());
    EXPECT_TRUE(dialogs.Shown(1, DialogKind::Error,
                              QStringLiteral("Unable to start HTTP server on port %1.").arg(port),
                              DialogButtons::Ignore));

    settings.WriteInteger(Setting::ServerPort, 0);
    THTTPServer none(settings, tables, control);
    EXPECT_FALSE(none.IsActive());
}

// The CSV lists carry the table files' lines with their length, whatever the case of the
// request line and path.
TEST_F(HTTPServerTest, ServesTheTablesAsCsv) {
    Settle(k12B);
    for (const bool services : {true, false}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        services ? tables.WriteServices(buffer) : tables.WriteEnsembles(buffer);
        const std::string lines = buffer.data().toStdString();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Get(services ? "get /SERVICES.CSV http/1.0\r\n\r\n"
                               : "GET /Ensembles.CSV HTTP/1.0\r\n\r\n"),
                  "HTTP/1.0 200 OK\r\nContent-Type: text/x-csv\r\nContent-Length: " +
                      std::to_string(lines.size()) + "\r\n\r\n" + lines);
    }
}

// The index page, declared UTF-8, lists the audio services by label, shading rows in threes,
// with every name HTML-escaped so a broadcast label cannot inject markup.
TEST_F(HTTPServerTest, ListsAudioServicesOnTheIndexPage) {
    tables.AddService(0xC201, 0, QStringLiteral("<script>x</script>"), u'A', 1, k12B);
    tables.AddService(0xC203, 0, QStringLiteral("Caf\u00e9"), u'A', 1, k12B);
    tables.AddService(0xC202, 0, QStringLiteral("Data"), u'D', 0, k12B);
    for (int i = 1; i <= 3; ++i) {
        tables.AddService(0xC210 + i, 0, QStringLiteral("Station %1").arg(i), u'A', 10, k12B);
    }
    const std::string page = Get("GET /index.htm HTTP/1.0\r\n\r\n");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t end = page.find("\r\n", at);
        lines.push_back(page.substr(at, end - at));
        at = end + 2;
    }
    const char* names[] = {"&lt;script&gt;", "Caf\xC3\xA9", "Other A",   "Other B",
                           "Radio One",      "Station 1",   "Station 2", "Station 3"};
    ASSERT_EQ(lines.size(), 9u + 2 * std::size(names) + 3);
    EXPECT_EQ(lines[1], "Content-Type: text/html; charset=utf-8");
    EXPECT_EQ(lines.back(), "</BODY></HTML>");

    const std::int32_t script = tables.FindService(0xC201, 0);
    const std::string type = tables.GetServiceProgrammeTypeName(script).toStdString();
    const std::string ensemble = tables.GetServiceEnsembleLabel(script).toStdString();
    EXPECT_EQ(lines[9],
              "<TR><TD WIDTH=\"16\" HEIGHT=\"16\" BGCOLOR=\"#C0C0C0\"><A HREF=\"49665.m3u\"><IMG "
              "BORDER=\"0\" SRC=\"49665_16.gif\"></A></TD><TD BGCOLOR=\"#C0C0C0\"><IMG "
              "SRC=\"1x1.gif\"><A HREF=\"49665.m3u\">&lt;script&gt;x&lt;/script&gt;</A></TD><TD "
              "BGCOLOR=\"#C0C0C0\"><IMG SRC=\"1x1.gif\">" +
                  type + "</TD><TD BGCOLOR=\"#C0C0C0\"><IMG SRC=\"1x1.gif\">" + ensemble +
                  "</TD></TR>");
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find(">Data<"), std::string::npos);
    for (std::size_t row = 0; row < std::size(names); ++row) {
        const std::string shade = row / 3 % 2 == 0 ? "#C0C0C0" : "#C8C8C8";
        EXPECT_NE(lines[9 + 2 * row].find("BGCOLOR=\"" + shade), std::string::npos) << row;
        EXPECT_NE(lines[9 + 2 * row].find(names[row]), std::string::npos) << row;
        EXPECT_EQ(lines[10 + 2 * row], "<TR><TD COLSPAN=\"5\" HEIGHT=\"1\" BGCOLOR=\"" + shade +
                                           "\"><IMG SRC=\"1x1.gif\"></TD></TR>");
    }
}

// A "ServerPassword" stored with the wrong type leaves the server answering: loopback players
// are served, everyone else is asked for a password.
TEST_F(HTTPServerTest, WrongTypedPasswordStillAnswers) {
    ReceiverWorld::SettingsKey(RegistryKey::Hive::Machine)
        .WriteInteger(QStringLiteral("ServerPassword"), 1234);
    EXPECT_EQ(Get("GET /nothing.txt HTTP/1.0\r\n\r\n"), kNotFound);
    remote = true;
    EXPECT_EQ(Get("GET /nothing.txt HTTP/1.0\r\n\r\n"), kUnauthorized);
}
