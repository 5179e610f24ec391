// The HTTP transport against a scripted loopback server, and the network
// status helpers reading back the files their commands write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/globals.h"
#include "net/fn_wifi.h"
#include "tests/support/net_platform_fake.h"
#include "tests/support/net_script_server.h"

namespace {

class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        fakeplatform::reset();
        gIPServer = server.base();
        gHostname = "KALVENTRIX-0042";
    }
    std::string log() { return fakeplatform::readFile("/var/log/kalventrix/log_wifi.log"); }

    ScriptServer server;
};

// A port on loopback that nothing listens on.
std::string closedAddress() {
    static std::string address = [] {
        ScriptServer gone;
        return gone.base();
    }();
    return address;
}

TEST_F(Transport, ReturnsTheBodyWhateverTheStatus) {
    server.script({ScriptedReply::body200("return:0&H:20240615143000"),
                   ScriptedReply::withStatus(404, "<p>Status: 404</p>"),
                   ScriptedReply::withStatus(500, "oops"), ScriptedReply::body200("")});
    EXPECT_EQ("return:0&H:20240615143000", wifi_get(server.base() + "/a"));
    EXPECT_EQ("<p>Status: 404</p>", wifi_get(server.base() + "/b"));
    EXPECT_EQ("oops", wifi_get(server.base() + "/c"));
    EXPECT_EQ("", wifi_get(server.base() + "/d"));
    EXPECT_EQ("", log());
}

TEST_F(Transport, SendsAgentAndHostNameAsUser) {
    wifi_get(server.base() + "/import-kalventrix.php?OPT=H");
    auto seen = server.requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("/import-kalventrix.php?OPT=H", seen[0].target);
    EXPECT_NE(std::string::npos, seen[0].head.find("User-Agent: libcurl-agent/1.0\r\n"));
    // Basic credentials "KALVENTRIX-0042:" (no password).
    EXPECT_NE(std::string::npos,
              seen[0].head.find("Authorization: Basic S0FMVkVOVFJJWC0wMDQyOg==\r\n"));
}

TEST_F(Transport, BodyEndsAtItsFirstZeroByte) {
    server.script({ScriptedReply::body200(std::string("return:104\0tail", 15))});
    EXPECT_EQ("return:104", wifi_get(server.base() + "/"));
}

TEST_F(Transport, FollowsRedirectsOnlyToWebAddresses) {
    server.script(
        {ScriptedReply::redirect("/moved"), ScriptedReply::body200("return:0&H:20240615143000")});
    EXPECT_EQ("return:0&H:20240615143000", wifi_get(server.base() + "/"));
    auto seen = server.requests();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("/moved", seen[1].target);

    fakeplatform::writeFile("/secret.txt", "return:0&H:20240615143000");
    server.script({ScriptedReply::redirect("file://" + fakeplatform::root() + "/secret.txt")});
    EXPECT_EQ(0u, wifi_get(server.base() + "/").rfind("KO : ", 0));
}

TEST_F(Transport, UnreachableServerIsLoggedWithTheAddress) {
    gIPServer = "http://server.example:8080/x";
    std::string result = wifi_get(closedAddress() + "/import-kalventrix.php?OPT=H");
    ASSERT_EQ(0u, result.rfind("KO : ", 0)) << result;
    std::string error = result.substr(5);
    EXPECT_FALSE(error.empty());

    std::string entry = log();
    // "<date> <time> 1-Wifi error" / error text / 'address' and a space / empty line.
    ASSERT_GE(entry.size(), 20u);
    EXPECT_EQ(" 1-Wifi error\n" + error + "\n'http://server.example:8080/x' \n\n",
              entry.substr(19));
    EXPECT_EQ('-', entry[4]);
    EXPECT_EQ(':', entry[13]);
}

TEST_F(Transport, EachFailureAppendsOneEntry) {
    wifi_get(closedAddress() + "/1");
    wifi_get(closedAddress() + "/2");
    std::string entries = log();
    size_t count = 0;
    for (size_t p = entries.find("1-Wifi error"); p != std::string::npos;
         p = entries.find("1-Wifi error", p + 1))
        ++count;
    EXPECT_EQ(2u, count);
}

TEST_F(Transport, MissingLogFolderDropsTheEntrySilently) {
    std::filesystem::remove_all(fakeplatform::root() + "/var/log/kalventrix");
    EXPECT_EQ(0u, wifi_get(closedAddress() + "/").rfind("KO : ", 0));
    EXPECT_FALSE(std::filesystem::exists(fakeplatform::root() + "/var/log/kalventrix"));
}

TEST_F(Transport, DroppedConnectionIsAFailure) {
    server.script({ScriptedReply::drop()});
    EXPECT_EQ(0u, wifi_get(server.base() + "/").rfind("KO : ", 0));
    EXPECT_NE(std::string::npos, log().find("1-Wifi error"));
}

TEST_F(Transport, OversizedBodyIsCutOffAsAFailure) {
    server.script({ScriptedReply::endless()});
    std::string result = wifi_get(server.base() + "/");
    EXPECT_EQ(0u, result.rfind("KO : ", 0));
    EXPECT_LT(result.size(), 200u);
}

TEST_F(Transport, BodyOfExactlyTheLimitIsKept) {
    server.script({ScriptedReply::body200(std::string(net::kMaxReplyBytes, 'a')),
                   ScriptedReply::body200(std::string(net::kMaxReplyBytes + 1, 'a'))});
    EXPECT_EQ(net::kMaxReplyBytes, wifi_get(server.base() + "/").size());
    EXPECT_EQ(0u, wifi_get(server.base() + "/").rfind("KO : ", 0));
}

// The status helpers read what their command wrote.
class Status : public ::testing::Test {
  protected:
    void SetUp() override { fakeplatform::reset(); }
    void answer(const std::string& file, const std::string& text) {
        fakeplatform::onShell = [file, text](const std::string&) {
            fakeplatform::writeFile(file, text);
            return 0;
        };
    }
};

TEST_F(Status, SsidBetweenQuotes) {
    answer("/home/pi/txt/iwconfig.txt",
           "wlan0     IEEE 802.11  ESSID:\"Club \"Field\"\"  \nMode:Managed\n");
    EXPECT_EQ("Club \"Field\"", wifi_SSID());
    EXPECT_EQ("iwconfig > " + fakeplatform::root() + "/home/pi/txt/iwconfig.txt",
              fakeplatform::commands.at(0));
}

TEST_F(Status, SsidOfAnUnassociatedInterface) {
    answer("/home/pi/txt/iwconfig.txt", "wlan0     IEEE 802.11  ESSID:off/any\n");
    EXPECT_EQ("off/any", wifi_SSID());
}

TEST_F(Status, SsidWithoutMarkersOrFile) {
    answer("/home/pi/txt/iwconfig.txt", "lo        no wireless extensions.\n");
    EXPECT_EQ("No WIFI", wifi_SSID());
    fakeplatform::reset();
    EXPECT_EQ("No WIFI", wifi_SSID());
}

TEST_F(Status, SsidLineCutShortStaysInRange) {
    answer("/home/pi/txt/iwconfig.txt", "wlan0 ESSID:");
    EXPECT_EQ("", wifi_SSID());
    answer("/home/pi/txt/iwconfig.txt", "wlan0 ESSID:\"Open");
    EXPECT_EQ("Open", wifi_SSID());
}

TEST_F(Status, FirstAddressOfHostname) {
    answer("/home/pi/txt/ip.txt", "192.168.1.20 10.0.0.5 \n");
    EXPECT_EQ("192.168.1.20", wifi_IP());
    answer("/home/pi/txt/ip.txt", "10.1.2.3\t\n");
    EXPECT_EQ("10.1.2.3", wifi_IP());
    answer("/home/pi/txt/ip.txt", "10.9.9.9");
    EXPECT_EQ("10.9.9.9", wifi_IP());
}

TEST_F(Status, NoAddress) {
    answer("/home/pi/txt/ip.txt", "\n");
    EXPECT_EQ("no IP addr", wifi_IP());
    answer("/home/pi/txt/ip.txt", " \n");
    EXPECT_EQ("no IP addr", wifi_IP());
    fakeplatform::reset();
    EXPECT_EQ("No IP", wifi_IP());
}

TEST_F(Status, ScanReportsTheShellStatus) {
    fakeplatform::onShell = [](const std::string&) { return 256; };
    EXPECT_EQ(256, wifi_scan());
    EXPECT_EQ(
        "sudo iwlist wlan0 scan | grep ESSID > " + fakeplatform::root() + "/home/pi/txt/essid.txt",
        fakeplatform::commands.at(0));
}

}  // namespace
