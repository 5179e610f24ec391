// The server link against a scripted loopback server: the transport, every
// exchange's exact request and what the protocol decides from the replies
// (the log texts and a real server's faults are the server tests').
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "db/fn_sqlite.h"
#include "model/fn_note.h"
#include "net/fn_wifi.h"
#include "tests/support/net_platform_fake.h"
#include "tests/support/program_folder.h"

// The clock setter is tested with the system chores; here only what reaches it.
std::vector<std::string> clockSettings;
void SystemDate(std::string serverTime) {
    clockSettings.push_back(serverTime);
}

namespace {

struct ScriptedReply {
    ScriptedReply(std::string body = "", int status = 200, std::string location = "")
        : body(std::move(body)), status(status), location(std::move(location)) {}
    ScriptedReply(const char* body) : ScriptedReply(std::string(body)) {}
    std::string body;
    int status;
    std::string location;  // sent as a Location header when not empty
};

struct SeenRequest {
    std::string target, head;  // path and query as sent; the whole head
};

// An HTTP server on loopback whose replies the test scripts, including
// replies no well-behaved server would give.
class ScriptServer {
  public:
    ScriptServer() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener_, 16) != 0)
            throw std::runtime_error("script server: cannot listen");
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            while (!stopping_) answerOne();
        });
    }
    ~ScriptServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Replies in order; the last one keeps answering.
    void script(std::vector<ScriptedReply> replies) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_.assign(replies.begin(), replies.end());
        if (script_.empty()) script_.push_back({"return:-1"});
    }
    // The requests received since the last call.
    std::vector<SeenRequest> takeRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(seen_, {});
    }

  private:
    void answerOne() {
        pollfd p{listener_, POLLIN, 0};
        const int client = ::poll(&p, 1, 100) > 0 ? ::accept(listener_, nullptr, nullptr) : -1;
        if (client < 0) return;
        std::string head;
        char chunk[1024];
        for (ssize_t n = 1; n > 0 && head.find("\r\n\r\n") == std::string::npos;)
            if ((n = ::recv(client, chunk, sizeof(chunk), 0)) > 0) head.append(chunk, n);
        ScriptedReply reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const size_t start = head.find(' ') + 1;
            seen_.push_back({head.substr(start, head.find(' ', start) - start), head});
            reply = script_.front();
            if (script_.size() > 1) script_.pop_front();
        }
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
        if (!reply.location.empty()) text += "Location: " + reply.location + "\r\n";
        text += "Content-Length: " + std::to_string(reply.body.size()) +
                "\r\nConnection: close\r\n\r\n" + reply.body;
        for (ssize_t n = 0, sent = 0; sent < static_cast<ssize_t>(text.size()) && n >= 0; sent += n)
            n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        ::close(client);
    }

    int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::deque<ScriptedReply> script_{ScriptedReply{"return:-1"}};
    std::vector<SeenRequest> seen_;
    std::thread thread_;
};

std::string log() {
    return fakeplatform::readFile("/var/log/kalventrix/log_wifi.log");
}

const char kAccept[] = "return:0&H:20240615143000";
const char kTime[] = "2024-06-15 14:30:00";

std::vector<Note> sheetOf(const std::vector<int>& values) {
    std::vector<Note> sheet;
    for (int value : values) {
        sheet.emplace_back(0, 3, 2, 12, static_cast<int>(sheet.size()), "fig");
        sheet.back().setValue(value);
    }
    return sheet;
}

std::string sent(const std::vector<Note>& sheet, bool scored, int judge,
                 const std::string& schedule, const std::string& lang = "ENG", int line = 1) {
    return std::to_string(wifi_send_score(sheet, scored, 2, judge, 12, 3, schedule, lang, line));
}

// The next-pilot context the main screen keeps between requests.
std::string schedule = "OLD";
int comp = 1, flight = 1, pilot = 7, line = 2;
std::string next() {
    const int result = wifi_next_pilot(&schedule, &comp, &flight, &pilot, &line);
    return std::to_string(result) + " " + std::to_string(pilot) + "/" + std::to_string(flight) +
           "/" + std::to_string(comp) + "/" + schedule + " ";
}

struct Exchange {
    std::vector<ScriptedReply> replies;
    std::function<std::string()> call;  // the results, as text
    std::string result;
    std::vector<std::string> queries;  // after "/import-kalventrix.php?"
    int clockSet;                      // times the clock was set from the server's time
};

const std::string U = "OPT=U&F=2&J=4&D=12&C=3", T = "OPT=T&F=2&J=4&D=12&C=3&L=1";

TEST(Protocol, EachExchangeSendsItsRequestAndReadsItsReply) {
    {  // a catalogue with a 3-figure schedule and one whose name needs escaping
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(kv_test::databaseFile().c_str(), &handle), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(handle,
                         "CREATE TABLE zeph_programme (prgid INTEGER PRIMARY KEY, prgshortname"
                         " TEXT, prglang TEXT); CREATE TABLE zeph_figure (figid INTEGER PRIMARY"
                         " KEY, prgid INT); INSERT INTO zeph_programme VALUES (1, 'SHORT3', 'ENG'),"
                         " (3, 'A B#1', 'ENG'); INSERT INTO zeph_figure VALUES (1, 1), (2, 1),"
                         " (3, 1), (4, 3);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(handle);
    }
    const std::vector<Note> ten = sheetOf({70, 75, 100, Note::kNo, Note::kBp, 0, 73, 85, 90, 100});
    const Exchange exchanges[] = {
        {{kAccept},
         [&] { return sent(ten, true, 4, "F3A-P25"); },
         "0",
         {U + "&L=1&N1=7&N2=7.5&N3=10&N4=-1&N5=-2&N6=0&N7=7.3&N8=8.5&N9=9&N10=10"},
         1},
        {{kAccept},
         [] { return sent({}, false, 4, "NOPE") + sent({}, false, 4, "SHORT3", "FRA"); },
         "106106",
         {},
         0},
        // A check announces all figures at 10 first; only the second reply counts.
        {{{"return:104"}, {kAccept}},
         [] {
             return sent(sheetOf({100, 100, 100}), false, 4, "SHORT3");
         },
         "0",
         {T + "&N1=10&N2=10&N3=10", T + "&N1=10&N2=10&N3=10&N1=10&N2=10&N3=10&P=SHORT3"},
         1},
        {{kAccept},
         [] { return sent({}, false, 4, "A B#1"); },
         "0",
         {T + "&N1=10", T + "&N1=10&P=A%20B%231"},
         1},
        // Near real time: the last four figures at most, within the sheet.
        {{kAccept},
         [] {
             aNote = sheetOf({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
             for (int figure : {0, 7, 2, 10, -1}) wifi_send_NRT(figure, 2, 4, 12, 3, 1);
             aNote = sheetOf({10, 20});
             wifi_send_NRT(3, 2, 4, 12, 3, 1);
             return std::string();
         },
         "",
         {U + "&L=1&N1=1", U + "&L=1&N5=5&N6=6&N7=7&N8=8", U + "&L=1&N1=1&N2=2&N3=3",
          U + "&L=1&N8=8&N9=9&N10=10", U + "&L=1&N1=1&N2=2"},
         0},
        // Next pilot; a flight above 50 owes the same pilot the next flight.
        {{{"return:0120305F3A-P25X"}, {"return:0125105SHORT3"}, {"return:0133004SHORT3"}},
         [] {
             std::string results = next();
             results += next();
             schedule = "KEPT";
             results += next();
             return results + next();
         },
         "12 12/3/5/F3A-P25X 12 12/1/5/SHORT3 12 12/2/5/KEPT 13 13/30/4/SHORT3 ",
         {"OPT=P&L=2", "OPT=P&L=2", "OPT=P&L=2"},
         0},
    };
    ScriptServer server;
    for (size_t i = 0; i < std::size(exchanges); ++i) {
        const Exchange& exchange = exchanges[i];
        fakeplatform::reset();
        clockSettings.clear();
        gIPServer = server.base();
        server.script(exchange.replies);
        EXPECT_EQ(exchange.call(), exchange.result) << "exchange " << i;
        std::vector<std::string> queries;
        for (const SeenRequest& request : server.takeRequests())
            queries.push_back(request.target.substr(request.target.find('?') + 1));
        EXPECT_EQ(queries, exchange.queries) << "exchange " << i;
        EXPECT_EQ(log(), "") << "exchange " << i;
        EXPECT_EQ(clockSettings, std::vector<std::string>(exchange.clockSet, kTime))
            << "exchange " << i;
    }
    // A reply that is not read is no acceptance. A delivery's failures go to
    // the log with their sheet, a resend's never.
    fakeplatform::reset();
    server.script(
        {{"<html>Status: 404</html>"}, {"return:0"}, {"return:103"}, {"KO"}, {"return:103"}});
    std::string results;
    for (int i = 0; i < 3; ++i) results += sent(sheetOf({70}), true, 4, "X");
    for (int i = 0; i < 2; ++i)
        results += std::to_string(wifi_resend_score(sheetOf({70}), 3, 2, 4, 12));
    EXPECT_EQ(results, "-1-1103-1103");
    const std::string entry = "\n> M:U 3/2 L1 J4 P12 X\n\n";
    std::string entries = log();  // each entry opens with its 20-character time stamp
    for (std::size_t at = 0; at < entries.size(); at += 2) {
        entries.erase(at, 20);
        if ((at = entries.find("\n\n", at)) == std::string::npos) break;
    }
    EXPECT_EQ(entries, "Error : -1" + entry + "Error : -1" + entry + "Error : 103" + entry);
}

TEST(Transport, BodiesComeBackWhateverTheStatusUpToTheLimit) {
    fakeplatform::reset();
    ScriptServer server;
    gHostname = "KALVENTRIX-0042";
    const std::string limit(net::kMaxReplyBytes, 'a');
    server.script({{"return:0&H:20240615143000"},
                   {"<p>Status: 404</p>", 404},
                   {"oops", 500},
                   {""},
                   {std::string("return:104\0tail", 15)},
                   {"", 302, "/moved"},
                   {"moved"},
                   {limit}});
    for (const std::string& body :
         {std::string("return:0&H:20240615143000"), std::string("<p>Status: 404</p>"),
          std::string("oops"), std::string(), std::string("return:104"), std::string("moved"),
          limit})
        EXPECT_EQ(wifi_get(server.base() + "/import-kalventrix.php?OPT=H"), body);
    const auto seen = server.takeRequests();
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].target, "/import-kalventrix.php?OPT=H");
    EXPECT_EQ(seen[6].target, "/moved");
    EXPECT_NE(seen[0].head.find("User-Agent: libcurl-agent/1.0\r\n"), std::string::npos);
    // Basic credentials "KALVENTRIX-0042:" (no password).
    EXPECT_NE(seen[0].head.find("Authorization: Basic S0FMVkVOVFJJWC0wMDQyOg==\r\n"),
              std::string::npos);
    EXPECT_EQ(log(), "");

    // Too long, or redirected to anything but a web address: a failure.
    fakeplatform::writeFile("/secret.txt", "return:0&H:20240615143000");
    server.script({{limit + "a"}, {"", 302, "file://" + fakeplatform::root() + "/secret.txt"}});
    EXPECT_EQ(wifi_get(server.base() + "/").rfind("KO : ", 0), 0u);
    EXPECT_EQ(wifi_get(server.base() + "/").rfind("KO : ", 0), 0u);
}

// A failure's entry, and no log folder made where there is none.
TEST(Transport, FailuresAreLoggedWithTheirTimeIntoAnExistingFolderOnly) {
    fakeplatform::reset();
    const std::string closed = ScriptServer().base();  // nothing listens there any more
    EXPECT_EQ(wifi_get(closed + "/1"), "KO : Couldn't connect to server");
    EXPECT_EQ(log().substr(19),
              " 1-Wifi error\nCouldn't connect to server\n'" + gIPServer + "' \n\n");
    std::filesystem::remove_all(fakeplatform::root() + "/var/log/kalventrix");
    EXPECT_EQ(wifi_get(closed + "/3").rfind("KO : ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(fakeplatform::root() + "/var/log/kalventrix"));
}

// The start-up display's network lines, read back from the tools' output.
TEST(NetworkStatus, ReadBackFromTheToolsOutput) {
    const struct {
        const char* command;
        const char* output;  // nullptr: the tool wrote no file
        std::string (*read)();
        const char* expected;
    } rows[] = {
        {"iwconfig > /home/pi/txt/iwconfig.txt",
         "wlan0  IEEE 802.11  ESSID:\"Club \"Field\"\"  \nMode:Managed\n", wifi_SSID,
         "Club \"Field\""},
        {"iwconfig > /home/pi/txt/iwconfig.txt", "wlan0     IEEE 802.11  ESSID:off/any\n",
         wifi_SSID, "off/any"},
        {"iwconfig > /home/pi/txt/iwconfig.txt", "lo        no wireless extensions.\n", wifi_SSID,
         "No WIFI"},
        {"iwconfig > /home/pi/txt/iwconfig.txt", nullptr, wifi_SSID, "No WIFI"},
        {"hostname -I > /home/pi/txt/ip.txt", "192.168.1.20 10.0.0.5 \n", wifi_IP, "192.168.1.20"},
        {"hostname -I > /home/pi/txt/ip.txt", "\n", wifi_IP, "no IP addr"},
        {"hostname -I > /home/pi/txt/ip.txt", nullptr, wifi_IP, "No IP"},
    };
    for (const auto& row : rows) {
        fakeplatform::reset();
        const std::string command = row.command;
        const std::string file = command.substr(command.find('/'));
        std::vector<std::string> run;
        fakeplatform::onShell = [&](const std::string& line) {
            run.push_back(line);
            if (row.output) fakeplatform::writeFile(file, row.output);
            return 0;
        };
        EXPECT_EQ(row.read(), row.expected) << (row.output ? row.output : "no file");
        EXPECT_EQ(run, std::vector<std::string>{command.substr(0, command.find('/')) +
                                                fakeplatform::root() + file});
    }
}

}  // namespace
