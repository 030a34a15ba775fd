#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FakeServer.h"
#include "Spawn.h"
#include "TempFolder.h"
#include "sdl/CSDL.h"
#include "sdl/Platform.h"
#include "sdl/platform/WaylandProbe.h"
#include "sdl/platform/XServerProbe.h"

namespace {

using Then = FakeServer::Then;

// The probes close what they open: the lowest free descriptor is the same after them.
int LowestFreeDescriptor()
{
    int fd = 0;
    while (fcntl(fd, F_GETFD) != -1) {
        ++fd;
    }
    return fd;
}

const char* Leaked(int before)
{
    return LowestFreeDescriptor() == before ? "" : " (a descriptor left open)";
}

// ---- A Wayland compositor's answer, read as libwayland reads it.

std::string Words(std::initializer_list<std::uint32_t> words)
{
    std::string bytes;
    for (const std::uint32_t word : words) {
        bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
    return bytes;
}

// A message to object with opcode: the header says its size, by default that of all it holds.
std::string Message(std::uint32_t object, std::uint32_t opcode, const std::string& arguments,
                    std::size_t size = 0)
{
    const std::size_t said = size != 0 ? size : 8 + arguments.size();
    return Words({object, static_cast<std::uint32_t>(said << 16U | opcode)}) + arguments;
}

// A string argument as its length word (given, or that of the bytes), then the bytes padded.
std::string Text(const std::string& bytes, std::uint32_t length)
{
    std::string padded = bytes;
    padded.resize((bytes.size() + 3) / 4 * 4, '\0');
    return Words({length}) + padded;
}

std::string Global(std::uint32_t name, const std::string& interface)
{
    return Message(2, 0, Words({name}) + Text(interface + '\0', interface.size() + 1) + Words({1}));
}

const std::string kOutput = Global(1, "wl_output");
const std::string kSeat = Global(2, "wl_seat");
const std::string kDone = Message(3, 0, Words({42}));

// A message to an object the client does not know, of size bytes in all.
std::string Unknown(std::size_t size)
{
    return Message(99, 0, std::string(size - 8, 'u'));
}

struct WaylandRow {
    const char* name;
    std::vector<std::string> parts;
    WaylandOffer offer;
    Then then = Then::Close;
};

void PrintTo(const WaylandRow& row, std::ostream* os)
{
    *os << row.name;
}

const WaylandRow kWaylandRows[] = {
    {"ASeatThenDone", {kOutput + kSeat + kDone}, WaylandOffer::Seat},
    {"NoSeatThenDone", {kOutput + kDone}, WaylandOffer::NoSeat},
    {"TheAnswerInPieces",
     {kOutput + kSeat.substr(0, 13), kSeat.substr(13) + kDone},
     WaylandOffer::Seat},
    // Strings: the final NUL is checked, the name compared up to the first NUL.
    {"ASeatNameWithoutItsFinalNul",
     {Message(2, 0, Words({2}) + Text("wl_seat", 7) + Words({1})) + kDone},
     WaylandOffer::Nothing},
    {"ASeatNameWithBytesAfterItsNul",
     {Message(2, 0, Words({2}) + Text(std::string("wl_seat\0abc", 11), 12) + Words({1})) + kDone},
     WaylandOffer::Seat},
    {"ANameThatBeginsLikeASeat", {Global(2, "wl_seats") + kDone}, WaylandOffer::NoSeat},
    {"AnEmptyInterface",
     {Message(2, 0, Words({2}) + Words({0}) + Words({1})) + kDone},
     WaylandOffer::Nothing},
    {"AGlobalWithoutItsVersion",
     {Message(2, 0, Words({2}) + Text(std::string("wl_seat\0", 8), 8)) + kDone},
     WaylandOffer::Nothing},
    {"AStringLongerThanItsMessage",
     {Message(2, 0, Words({2}) + Text(std::string("wl_seat\0", 8), 13) + Words({1})) + kDone},
     WaylandOffer::Nothing},
    {"AGlobalWithoutItsVersionAfterAPaddedName",
     {Message(2, 0, Words({2}) + Text(std::string("wl_seats\0", 9), 9)) + kDone},
     WaylandOffer::Nothing},
    {"AGlobalWithoutItsInterface", {Message(2, 0, Words({2, 8})) + kDone}, WaylandOffer::Nothing},
    {"AGlobalWithItsNameAlone", {Message(2, 0, Words({2})) + kSeat + kDone}, WaylandOffer::Nothing},
    // Sizes: libwayland's buffer holds 4,096 bytes; a message to an unknown object is skipped
    // by its size, even one below the header's.
    {"AMessageAsLargeAsTheBuffer", {Unknown(4096) + kSeat + kDone}, WaylandOffer::Seat},
    {"AMessageLargerThanTheBuffer", {Unknown(4100) + kSeat + kDone}, WaylandOffer::Nothing},
    {"TheBufferFullOfALargerMessage",
     {Unknown(5000).substr(0, 4096)},
     WaylandOffer::Nothing,
     Then::KeepOpen},
    // libwayland never reads past it, and waits.
    {"AMessageOfSizeZeroToAnUnknownObject",
     {Words({99, 0}) + kSeat + kDone},
     WaylandOffer::NoAnswer,
     Then::KeepOpen},
    // Arguments come in whole words.
    {"ADoneOneByteShort", {kSeat + Message(3, 0, "abc")}, WaylandOffer::Nothing},
    {"AMessageShorterThanItsHeaderToAnUnknownObject",
     {Words({99, 4U << 16U, 8U << 16U}) + kSeat + kDone},
     WaylandOffer::Seat},
    {"AMessageShorterThanItsHeaderToTheRegistry",
     {Message(2, 0, "", 4) + kSeat + kDone},
     WaylandOffer::Nothing},
    // Events: those that exist, with their arguments whole.
    {"AGlobalRemoved", {kSeat + Message(2, 1, Words({1})) + kDone}, WaylandOffer::Seat},
    {"AGlobalRemovedWithoutItsName", {kSeat + Message(2, 1, "") + kDone}, WaylandOffer::Nothing},
    {"ARegistryEventThatDoesNotExist",
     {kSeat + Message(2, 2, Words({1})) + kDone},
     WaylandOffer::Nothing},
    {"ADoneWithoutItsData", {kSeat + Message(3, 0, "")}, WaylandOffer::Nothing},
    {"ACallbackEventThatDoesNotExist", {kSeat + Message(3, 1, Words({1}))}, WaylandOffer::Nothing},
    {"AnIdDeleted", {kSeat + Message(1, 1, Words({3})) + kDone}, WaylandOffer::Seat},
    {"AnIdDeletedWithoutTheId", {kSeat + Message(1, 1, "") + kDone}, WaylandOffer::Nothing},
    {"AProtocolError",
     {Message(1, 0, Words({1, 0}) + Text(std::string("bad\0", 4), 4)) + kDone},
     WaylandOffer::Nothing},
    // The end of the connection: before done, or never.
    {"ClosedBeforeDone", {kOutput + kSeat}, WaylandOffer::Nothing},
    {"SilentUntilTheTimeIsUp", {kOutput + kSeat}, WaylandOffer::NoAnswer, Then::KeepOpen},
};

class WaylandAnswer : public ::testing::TestWithParam<WaylandRow> {};

TEST_P(WaylandAnswer, IsReadAsLibwaylandReadsIt)
{
    const WaylandRow& row = GetParam();
    const TempFolder runtime("wayland-answer");
    const std::string path = runtime.Path() + "/compositor";
    const FakeServer compositor(path, {24, row.parts, row.then});
    const ChildResult child = RunInChild([&path] {
        setenv("WAYLAND_DISPLAY", path.c_str(), 1);
        const int free = LowestFreeDescriptor();
        const WaylandOffer offer = AskTheWaylandCompositor();
        std::printf("%d%s", static_cast<int>(offer), Leaked(free));
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, std::to_string(static_cast<int>(row.offer)));
}

INSTANTIATE_TEST_SUITE_P(Probe, WaylandAnswer, ::testing::ValuesIn(kWaylandRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- An X server's refusal, and the line that gives its reason.

// The server's answer to a connection setup: the code (0 Failed, 2 Authenticate, 1 Success),
// for Failed the reason's length, the protocol's version 11.0, the number of words of text
// that follow, then the text, padded with NULs to whole words. Either count may be given.
std::string Answer(char code, const std::string& text, int length = -1, int words = -1)
{
    const std::size_t padded = (text.size() + 3) / 4;
    const std::size_t said = words >= 0 ? std::size_t(words) : padded;
    std::string answer = {code,
                          static_cast<char>(length >= 0 ? length
                                            : code == 0 ? text.size()
                                                        : 0),
                          '\0',
                          '\x0B',
                          '\0',
                          '\0',
                          static_cast<char>(said >> 8U),
                          static_cast<char>(said & 0xFFU)};
    answer += text;
    answer.resize(8 + 4 * padded, '\0');
    return answer;
}

const std::string kLongest(kReasonLength, 'r');

struct Refusal {
    const char* name;
    std::vector<std::string> parts;
    const char* reason;
    Then then = Then::Close;
    bool listening = true;
};

void PrintTo(const Refusal& refusal, std::ostream* os)
{
    *os << refusal.name;
}

const Refusal kRefusals[] = {
    // Xorg and Xvfb without the client's cookie, as after su or under sudo.
    {"FailedWithItsReason",
     {Answer(0, "Authorization required, but no authorization protocol specified\n")},
     "Authorization required, but no authorization protocol specified"},
    {"AskedToAuthenticate", {Answer(2, "Authentication required")}, "Authentication required"},
    // ssh's forwarding, to a client without its cookie.
    {"ClosedAtOnce", {""}, "no reason given"},
    {"OnlyPadding", {Answer(0, std::string(4, '\0'))}, "no reason given"},
    {"Accepted", {Answer(1, "")}, nullptr},
    {"AnAnswerThatIsNoSetupAnswer", {Answer(3, "Not a code")}, nullptr},
    {"ClosedWithinTheHeader", {Answer(0, "Refused").substr(0, 7)}, nullptr},
    // No refusal, whatever keeps it: SDL's own words stand.
    {"SilentUntilTheTimeIsUp", {}, nullptr, Then::KeepOpen},
    {"NoServerThere", {}, nullptr, Then::Close, false},
    // The text is the server's: one line of printable characters, the rest shown as '?'.
    {"AForgedSecondLine",
     {Answer(0, "No\nError in CSDL::CreateWindow : forged\n")},
     "No?Error in CSDL::CreateWindow : forged"},
    {"TerminalControls", {Answer(2, "\x1b]0;t\x07!\r~ \x7f\x1f\xc3\xa9")}, "?]0;t?!?~ ????"},
    {"TheLongestReason", {Answer(0, kLongest)}, kLongest.c_str()},
    {"OneCharacterLonger", {Answer(2, kLongest + "s")}, "(longest)... (cut)"},
    {"AReasonLongerThanItsWords", {Answer(0, "Too long", 20, 2)}, "Too long... (cut)"},
    {"CutByTheServersClose",
     {Answer(0, "Half of it and the rest").substr(0, 8 + 11)},
     "Half of it ... (cut)"},
    {"CutByTheDeadline",
     {Answer(0, "Half of it and the rest").substr(0, 8 + 11)},
     "Half of it ... (cut)",
     Then::KeepOpen},
};

// The reason as the row names it.
std::string Expected(const char* reason)
{
    std::string text = reason;
    const std::string longest = "(longest)";
    if (text.compare(0, longest.size(), longest) == 0) {
        text.replace(0, longest.size(), kLongest);
    }
    return text;
}

std::string Explained(const std::string& display)
{
    return RunInChild([&display] {
               unsetenv("WAYLAND_DISPLAY");
               setenv("DISPLAY", display.c_str(), 1);
               SDL_ClearError();
               const int free = LowestFreeDescriptor();
               const bool explained = ExplainTheMissingDisplay();
               std::printf("%s%s", explained ? SDL_GetError() : "(not explained)", Leaked(free));
           })
        .out;
}

std::string RefusedLine(const std::string& display, const std::string& reason)
{
    return "The X server on " + display + " refused the connection (" + reason + ")";
}

class XServerRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(XServerRefusal, IsNamedWithTheServersReasonAndNothingElseIs)
{
    const Refusal& refusal = GetParam();
    const FakeServer server("127.0.0.1", {12, refusal.parts, refusal.then, refusal.listening});
    const std::string display = "127.0.0.1:" + std::to_string(server.Port() - 6000);
    EXPECT_EQ(Explained(display), refusal.reason == nullptr
                                      ? "(not explained)"
                                      : RefusedLine(display, Expected(refusal.reason)));
}

INSTANTIATE_TEST_SUITE_P(Probe, XServerRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Which server the X probe asks: the one libxcb reaches for the same DISPLAY.

FakeServer::Script Refusing(const std::string& reason, bool listening = true)
{
    return {12, {Answer(0, reason)}, Then::Close, listening};
}

// A display number whose local sockets no one uses, in /tmp/.X11-unix as X servers make it.
int FreeLocalDisplay()
{
    mkdir("/tmp/.X11-unix", 01777);
    std::mt19937 random(static_cast<unsigned>(getpid()));
    for (;;) {
        const int number = 20000 + static_cast<int>(random() % 10000);
        if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0 &&
            Explained(":" + std::to_string(number)) == "(not explained)") {
            return number;
        }
    }
}

TEST(XServerSocket, TheAbstractSocketComesFirstThenTheFileThenTcpOnLocalhost)
{
    const int number = FreeLocalDisplay();
    const std::string file = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string local = ":" + std::to_string(number);
    {
        const FakeServer abstract("@" + file, Refusing("abstract"));
        const FakeServer onFile(file, Refusing("file"));
        EXPECT_EQ(Explained(local), RefusedLine(local, "abstract"));
        EXPECT_EQ(Explained("unix" + local + ".0"), RefusedLine("unix" + local + ".0", "abstract"));
        EXPECT_EQ(Explained("unix/" + local), RefusedLine("unix/" + local, "abstract"));
        // Not an X server's name: libxcb asks no one.
        EXPECT_EQ(Explained(local + ".x"), "(not explained)");
        EXPECT_EQ(Explained(local + ".0x"), "(not explained)");
        EXPECT_EQ(Explained("tcp/" + local), "(not explained)");
    }
    {
        // An abstract socket that refuses the connection is passed over, as one that is not there.
        const FakeServer abstract("@" + file, Refusing("abstract", false));
        const FakeServer onFile(file, Refusing("file"));
        EXPECT_EQ(Explained(local), RefusedLine(local, "file"));
    }
    const FakeServer tcp("127.0.0.1", Refusing("tcp"));
    const std::string overTcp = ":" + std::to_string(tcp.Port() - 6000);
    EXPECT_EQ(Explained(overTcp), RefusedLine(overTcp, "tcp"));
    EXPECT_EQ(Explained("unix/" + overTcp), "(not explained)");
    EXPECT_EQ(Explained("tcp/127.0.0.1" + overTcp), RefusedLine("tcp/127.0.0.1" + overTcp, "tcp"));
}

TEST(XServerSocket, AnIpv6AddressInBracketsIsReadAsLibxcbReadsIt)
{
    int fd = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ipv6 =
        fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (!ipv6) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    const FakeServer server("::1", Refusing("six"));
    const std::string number = std::to_string(server.Port() - 6000);
    EXPECT_EQ(Explained("[::1]:" + number), RefusedLine("[::1]:" + number, "six"));
    EXPECT_EQ(Explained("inet6/[::1]:" + number), RefusedLine("inet6/[::1]:" + number, "six"));
    // Brackets say a numeric IPv6 address, which a name is not.
    EXPECT_EQ(Explained("[localhost]:" + number), "(not explained)");
}

// ---- A start that the display never finishes.

// The only display, an X server on loopback where the start hangs: one that takes the
// connection and never answers its setup, or a port whose queue of connections is full, so
// that a connect there is never answered.
enum class Hang { TheSetup, TheConnect };

class HangingXServer {
public:
    explicit HangingXServer(Hang hang)
    {
        if (hang == Hang::TheSetup) {
            server = std::make_unique<FakeServer>("127.0.0.1",
                                                  FakeServer::Script{0, {}, Then::KeepOpen});
            port = server->Port();
            return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            listen(listener, 0) != 0) {
            throw std::runtime_error("no listener on loopback");
        }
        port = ntohs(address.sin_port);
        // A backlog of 0 still queues one connection; these fill the queue.
        for (int i = 0; i < 3; ++i) {
            clients.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (connect(clients.back(), reinterpret_cast<sockaddr*>(&address), size) != 0 &&
                errno != EINPROGRESS) {
                throw std::runtime_error("no connection to fill the queue");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~HangingXServer()
    {
        for (const int fd : clients) {
            close(fd);
        }
        if (listener >= 0) {
            close(listener);
        }
    }
    HangingXServer(const HangingXServer&) = delete;
    HangingXServer& operator=(const HangingXServer&) = delete;

    std::string Display() const { return "127.0.0.1:" + std::to_string(port - 6000); }

private:
    std::unique_ptr<FakeServer> server;
    int listener = -1;
    std::vector<int> clients;
    int port = 0;
};

void StartAgainst(const std::string& display)
{
    for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"}) {
        unsetenv(name);
    }
    setenv("DISPLAY", display.c_str(), 1);
    g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
}

class StartWatch : public ::testing::TestWithParam<Hang> {};

TEST_P(StartWatch, NamesTheXServerOnceTheTimeIsUp)
{
    const HangingXServer x(GetParam());
    const std::string display = x.Display();
    const ChildResult child = RunInChild([&display] { StartAgainst(display); });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.out,
              "Error in CSDL::Init : The X server on " + display + " did not answer within 10 s\n");
}

TEST_P(StartWatch, SigintAndSigtermEndTheStartAtOnceByTheSignal)
{
    const HangingXServer x(GetParam());
    const std::string display = x.Display();
    for (const int signal : {SIGINT, SIGTERM}) {
        SpawnOptions options;
        options.out = Stream::Piped;
        Process child = Spawn([&display] { StartAgainst(display); }, options);
        // Well inside SDL_Init by then, waiting for the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(child.Pid(), signal);
        ASSERT_TRUE(child.WaitForEnd(1.0)) << strsignal(signal);
        EXPECT_EQ(child.Ending(), "killed by signal " + std::to_string(signal));
    }
}

// A start that fails while it is watched ends with its own line, even where the watch's
// alarm comes on the way out, here from an exit handler: the line is still in stdout's
// buffer then, and an alarm that printed its line and ended the process would lose it.
TEST(StartWatch, AFailureOnItsWayOutKeepsItsLineWhenTheAlarmComes)
{
    const ChildResult child = RunInChild([] {
        setenv("SDL_VIDEODRIVER", "bogus", 1);
        std::atexit([] { std::raise(SIGALRM); });
        g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.out, "Error in CSDL::Init : bogus not available\n");
}

INSTANTIATE_TEST_SUITE_P(Probe, StartWatch, ::testing::Values(Hang::TheSetup, Hang::TheConnect),
                         [](const auto& info) {
                             return info.param == Hang::TheSetup ? "TheSetup" : "TheConnect";
                         });

} // namespace
