// duelmoor-netpeer: two ends of a reliable connection for trying the network
// layer between processes.
//   duelmoor-netpeer --listen PORT [--bind ADDRESS]
//       accepts one connection, echoes every message, exits when it closes.
//   duelmoor-netpeer --connect HOST:PORT --messages N --size MIN-MAX --seed S [--window W] [--timeout SEC]
//       sends N self-checking messages of random sizes, W at a time, checks
//       every echo (content and order), prints the count, the bytes and the
//       round-trip times, and exits 0 only when all came back intact.
// Relies on the reliable connection layer (net/networking2) and the event manager.
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "net/NetText.h"
#include "net/networking2.h"
#include "platform/ProgramUsage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace dm;
using Clock = std::chrono::steady_clock;

// Set from the signal handler; atomic so the main loops can poll it between waits.
std::atomic<bool> gInterrupted{false};

void OnSignal(int) {
    gInterrupted.store(true);
}

// The layer's events, handed from the network thread to the main thread.
class TEventInbox {
public:
    TEventInbox() {
        // edDirect delivers on the thread that posts the event, so the queue is guarded by the
        // mutex and waiters are woken through the condition variable.
        EventSubscribe(
            "NET", this,
            [this](std::string_view name, std::int32_t tag) {
                std::string upper(name);
                // Names are upper-cased so the comparisons below against "NET\\CONN\\..." do not
                // depend on the case used when posting.
                std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
                const std::lock_guard lock(mutex_);
                events_.emplace_back(std::move(upper), tag);
                changed_.notify_all();
            },
            edDirect);
    }
    // Unsubscribing in the body runs before the mutex and queue are destroyed, so no late callback
    // touches freed members.
    ~TEventInbox() { EventUnsubscribe(this); }

    // The next event, waiting at most waitMs; false when none came.
    bool Next(std::string& name, std::int32_t& tag, int waitMs) {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and events queued before the call; false means
        // the wait timed out with nothing queued.
        if (!changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !events_.empty(); })) {
            return false;
        }
        name = std::move(events_.front().first);
        tag = events_.front().second;
        events_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::string, std::int32_t>> events_;
};

// The repeatable content of message index: sender and checker derive it alike.
std::vector<std::uint8_t> MessageBytes(std::uint64_t seed, std::uint64_t index, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The starting state depends on both seed and index, so the checker can rebuild any message
    // from its index alone.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + (index + 1) * 0xD1B54A32D192ED03ull;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Each byte is taken from bits 24 to 31 of the evolving state.
        bytes[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// The size of message index, between min and max.
std::size_t MessageSize(std::uint64_t seed, std::uint64_t index, std::size_t min, std::size_t max) {
    // A second, differently seeded stream gives the size, so a message's length is not read from
    // its own first bytes.
    const auto bytes = MessageBytes(seed ^ 0x5A5A5A5A, index, 8);
    std::uint64_t r = 0;
    for (const std::uint8_t b : bytes) r = r << 8 | b;
    // Eight bytes big-endian make r; with size 1-1000 the result is 1 + r % 1000.
    return min + static_cast<std::size_t>(r % (max - min + 1));
}

struct TOptions {
    bool listen = false;
    std::string listenPort;
    std::string bind = "127.0.0.1";
    std::string connect;
    std::uint64_t messages = 1000;
    std::size_t minSize = 1;
    std::size_t maxSize = 1000;
    std::uint64_t seed = 1;
    std::uint64_t window = 16;
    int timeoutSeconds = 120;
};

constexpr std::string_view kUsage =
    "usage: duelmoor-netpeer --listen PORT [--bind ADDRESS]\n"
    "       duelmoor-netpeer --connect HOST:PORT --messages N --size MIN-MAX --seed S"
    " [--window W] [--timeout SECONDS]\n";

[[noreturn]] void Usage(const char* why) {
    std::exit(ShowUsageError("duelmoor-netpeer", why, kUsage));
}

std::uint64_t Number(const std::string& text, const char* option) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // Rejects empty text and any trailing characters, so "12x" or "-" exits with usage.
    if (text.empty() || *end != '\0') Usage((std::string("bad number for ") + option).c_str());
    return value;
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage((std::string(arg) + " needs a value").c_str());
            // Consumes the next argument, so the loop skips over the value.
            return argv[++i];
        };
        if (arg == "--listen") {
            options.listen = true;
            options.listenPort = value();
        } else if (arg == "--bind") {
            options.bind = value();
        } else if (arg == "--connect") {
            options.connect = value();
        } else if (arg == "--messages") {
            options.messages = Number(value(), "--messages");
        } else if (arg == "--size") {
            const std::string range = value();
            const auto dash = range.find('-');
            if (dash == std::string::npos) Usage("--size needs MIN-MAX");
            options.minSize = Number(range.substr(0, dash), "--size");
            options.maxSize = Number(range.substr(dash + 1), "--size");
        } else if (arg == "--seed") {
            options.seed = Number(value(), "--seed");
        } else if (arg == "--window") {
            // A window of 0 is raised to 1 so the send loop always has room for a message.
            options.window = std::max<std::uint64_t>(1, Number(value(), "--window"));
        } else if (arg == "--timeout") {
            options.timeoutSeconds = static_cast<int>(Number(value(), "--timeout"));
        } else {
            Usage(("unknown option " + std::string(arg)).c_str());
        }
    }
    // True both when neither mode is given and when both are.
    if (options.listen == !options.connect.empty()) Usage("give either --listen or --connect");
    // Sizes above kNetMaxMessage are refused before any connection is made.
    if (options.minSize > options.maxSize || options.maxSize > kNetMaxMessage) Usage("bad --size range");
    return options;
}

int Listen(const TOptions& options) {
    std::uint32_t bindAddress = 0;
    std::uint16_t unused = 0;
    ResolveAddress(options.bind, bindAddress, unused);
    if (bindAddress == 0) Usage("cannot resolve --bind");
    const auto port = static_cast<std::uint16_t>(Number(options.listenPort, "--listen"));
    // The inbox subscribes before NetStart so no early event is missed.
    TEventInbox inbox;
    NetStart(port, bindAddress);
    const auto started = Clock::now();
    // Waits up to 10 s for the socket to open, draining events meanwhile so the queue does not
    // grow.
    while (NetLocalPort() == 0 && Clock::now() - started < std::chrono::seconds(10)) {
        std::string name;
        std::int32_t tag = 0;
        inbox.Next(name, tag, 10);
    }
    if (NetLocalPort() == 0) {
        std::fprintf(stderr, "duelmoor-netpeer: cannot open a socket on port %u\n", port);
        NetStop();
        return 1;
    }
    std::printf("duelmoor-netpeer: listening on %s:%u\n", AddressText(bindAddress).c_str(), NetLocalPort());
    std::fflush(stdout);

    // The sender makes the same call with false.
    const auto connection = TConnection::Create(true);
    std::uint64_t echoed = 0;
    int result = -1;
    while (result < 0 && !gInterrupted.load()) {
        std::string name;
        std::int32_t tag = 0;
        if (!inbox.Next(name, tag, 100)) continue;
        // Several messages may be queued per event, so all are echoed in a loop, in the order
        // taken.
        if (name == "NET\\CONN\\USERMSG") {
            if (tag != connection->Tag()) continue;
            while (const auto message = TakeMessage(tag)) {
                try {
                    connection->Send(message->data, 0);
                    ++echoed;
                } catch (const EWarning& error) {
                    std::fprintf(stderr, "duelmoor-netpeer: %s\n", error.Text().c_str());
                }
            }
        } else if (name == "NET\\CONN\\CONNECTIONCLOSED") {
            // -1 means still running: a clean close gives 0, a broken connection 1, and an
            // interrupt leaves -1, which returns 0.
            result = 0;
        } else if (name == "NET\\CONN\\CONNECTIONBROKEN") {
            result = 1;
        }
    }
    std::printf("duelmoor-netpeer: echoed %llu messages\n", static_cast<unsigned long long>(echoed));
    connection->Destroy();
    NetStop();
    return result < 0 ? 0 : result;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank rounded: 100 values at 0.99 give index 98.51 cut to 98; four values at 0.5 give
    // index 2.
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

int Send(const TOptions& options) {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    ResolveAddress(options.connect, address, port);
    // The broadcast address and a missing port are refused, as well as an unresolved host.
    if (address == 0 || address == kBroadcastAddress || port == 0) Usage("--connect needs HOST:PORT");

    TEventInbox inbox;
    NetStart(0);
    const auto connection = TConnection::Create(false);
    // One deadline covers both connecting and the whole exchange.
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);

    // Requests go out once per Connect: ask again every second until accepted.
    bool connected = false;
    // Starting two seconds in the past makes the first pass send a request at once.
    auto lastRequest = Clock::now() - std::chrono::seconds(2);
    while (!connected && Clock::now() < deadline && !gInterrupted.load()) {
        if (Clock::now() - lastRequest >= std::chrono::seconds(1)) {
            connection->Connect(address, port);
            lastRequest = Clock::now();
        }
        std::string name;
        std::int32_t tag = 0;
        if (inbox.Next(name, tag, 50) && name == "NET\\CONN\\CONNECTED" && tag == connection->Tag())
            connected = true;
    }

    // Indexed by message number, so an echo's round trip uses the time its own message left.
    std::vector<Clock::time_point> sentAt(options.messages);
    std::vector<double> roundTrips;
    roundTrips.reserve(options.messages);
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t bytes = 0;
    bool intact = connected;
    if (!connected) std::fprintf(stderr, "duelmoor-netpeer: no connection to %s\n", options.connect.c_str());

    while (intact && received < options.messages && Clock::now() < deadline && !gInterrupted.load()) {
        // Keeps at most window messages unanswered: with window 16 and 5 echoes back, messages up
        // to index 20 are out.
        while (sent < options.messages && sent < received + options.window) {
            const std::size_t size = MessageSize(options.seed, sent, options.minSize, options.maxSize);
            sentAt[sent] = Clock::now();
            connection->Send(MessageBytes(options.seed, sent, size), 0);
            ++sent;
        }
        std::string name;
        std::int32_t tag = 0;
        if (!inbox.Next(name, tag, 100)) continue;
        if (name == "NET\\CONN\\USERMSG") {
            if (tag != connection->Tag()) continue;
            while (intact && received < options.messages) {
                const auto message = TakeMessage(tag);
                if (!message) break;
                const std::size_t size =
                    MessageSize(options.seed, received, options.minSize, options.maxSize);
                // Compared against the message expected next, so a lost, duplicated or reordered
                // echo fails as well as corrupted bytes.
                if (message->data != MessageBytes(options.seed, received, size)) {
                    std::fprintf(stderr, "duelmoor-netpeer: echo %llu is wrong (%zu bytes)\n",
                                 static_cast<unsigned long long>(received), message->data.size());
                    intact = false;
                    break;
                }
                roundTrips.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sentAt[received]).count());
                bytes += size;
                ++received;
            }
        } else if (name == "NET\\CONN\\CONNECTIONBROKEN" || name == "NET\\CONN\\CONNECTIONCLOSED") {
            std::fprintf(stderr, "duelmoor-netpeer: connection lost (%s)\n", name.c_str());
            intact = false;
        }
    }
    // A timeout or interrupt leaves echoes missing and so counts as failure.
    if (received < options.messages) intact = false;

    std::printf(
        "duelmoor-netpeer: %llu of %llu messages, %llu bytes echoed intact; round trip median %.2f ms, "
        "99th percentile %.2f ms\n",
        static_cast<unsigned long long>(received), static_cast<unsigned long long>(options.messages),
        static_cast<unsigned long long>(bytes), Percentile(roundTrips, 0.5), Percentile(roundTrips, 0.99));
    std::fflush(stdout);

    // Let the disconnect go out before the thread stops.
    connection->Disconnect(false);
    const auto leaving = Clock::now();
    // Waits up to 2 s while the disconnect is still pending, pumping the inbox, then destroys the
    // connection anyway.
    while (Clock::now() - leaving < std::chrono::seconds(2)) {
        const auto info = connection->Info();
        if (!info || info->state != TConnState::DisconnectRequested) break;
        std::string name;
        std::int32_t tag = 0;
        inbox.Next(name, tag, 10);
    }
    connection->Destroy();
    NetStop();
    return intact ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Help is checked before parsing, so it works without the required options.
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    const TOptions options = ParseOptions(argc, argv);
    // Handlers are installed after parsing; a usage error before that exits directly.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        return options.listen ? Listen(options) : Send(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "duelmoor-netpeer: %s\n", error.what());
        return 1;
    }
}
