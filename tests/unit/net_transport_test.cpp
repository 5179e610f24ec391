// The HTTP transport against a scripted loopback server, and the network
// status helpers reading back the files their commands write.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/globals.h"
#include "net/fn_wifi.h"
#include "tests/support/net_platform_fake.h"
#include "tests/support/net_script_server.h"

namespace {

std::string log() {
    return fakeplatform::readFile("/var/log/kalventrix/log_wifi.log");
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

// The entries' text is checked with each exchange; here their time stamp,
// and that a missing log folder is not made.
TEST(Transport, FailuresAreLoggedWithTheirTimeIntoAnExistingFolderOnly) {
    fakeplatform::reset();
    const std::string closed = ScriptServer().base();  // nothing listens there any more
    EXPECT_EQ(wifi_get(closed + "/1"), "KO : Couldn't connect to server");
    EXPECT_TRUE(std::regex_match(log(), std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                   "1-Wifi error\n[^\n]*\n[^\n]*\n\n")))
        << log();
    std::filesystem::remove_all(fakeplatform::root() + "/var/log/kalventrix");
    EXPECT_EQ(wifi_get(closed + "/3").rfind("KO : ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(fakeplatform::root() + "/var/log/kalventrix"));
}

TEST(NetworkStatus, ReadBackFromTheToolsOutput) {
    const struct {
        const char* command;
        const char* output;  // nullptr: the tool wrote no file
        std::string (*read)();
        const char* expected;
    } rows[] = {
        {"iwconfig > ", "wlan0  IEEE 802.11  ESSID:\"Club \"Field\"\"  \nMode:Managed\n", wifi_SSID,
         "Club \"Field\""},
        {"iwconfig > ", "wlan0     IEEE 802.11  ESSID:off/any\n", wifi_SSID, "off/any"},
        {"iwconfig > ", "lo        no wireless extensions.\n", wifi_SSID, "No WIFI"},
        {"iwconfig > ", nullptr, wifi_SSID, "No WIFI"},
        {"iwconfig > ", "wlan0 ESSID:\"Open", wifi_SSID, "Open"},
        {"hostname -I > ", "192.168.1.20 10.0.0.5 \n", wifi_IP, "192.168.1.20"},
        {"hostname -I > ", "10.9.9.9", wifi_IP, "10.9.9.9"},
        {"hostname -I > ", "\n", wifi_IP, "no IP addr"},
        {"hostname -I > ", nullptr, wifi_IP, "No IP"},
    };
    for (const auto& row : rows) {
        fakeplatform::reset();
        const std::string file =
            row.command[0] == 'i' ? "/home/pi/txt/iwconfig.txt" : "/home/pi/txt/ip.txt";
        fakeplatform::onShell = [&row, &file](const std::string&) {
            if (row.output) fakeplatform::writeFile(file, row.output);
            return 0;
        };
        EXPECT_EQ(row.read(), row.expected) << (row.output ? row.output : "no file");
        EXPECT_EQ(fakeplatform::commands,
                  std::vector<std::string>{row.command + fakeplatform::root() + file});
    }
    fakeplatform::reset();
    fakeplatform::onShell = [](const std::string&) { return 256; };
    EXPECT_EQ(wifi_scan(), 256);
    EXPECT_EQ(fakeplatform::commands.at(0), "sudo iwlist wlan0 scan | grep ESSID > " +
                                                fakeplatform::root() + "/home/pi/txt/essid.txt");
}

}  // namespace
