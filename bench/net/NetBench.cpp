// Benchmarks of the reliable connection layer against the reliable channel of
// ENet (libenet, a general-purpose reliable UDP library), both over the same
// simulated link (25 ms one way plus 0..10 ms jitter, the given loss both
// ways) on a virtual clock that moves 1 ms per step; each side is serviced
// every step, as a thread woken by its socket would be. Reported as counters
// (virtual time, not the benchmark's own wall time):
//   Latency:    200-byte messages sent 20 times a second for 60 s, from the
//               sender's Send to the receiver's delivery: median_ms, p99_ms.
//   Throughput: 1000-byte messages with up to 64 KB queued, for 30 s: KB_per_s.
// ENet runs on the simulated link because its socket and time calls are
// replaced below (enet_socket_send, enet_socket_receive, enet_time_get,
// enet_socket_wait); its own sockets are created but carry nothing.
#include "BenchMain.h"
#include "net/NetCore.h"
#include "net/NetText.h"
#include "net/SimLink.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#ifdef DM_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

using namespace dm;

// Length of the sending window of the latency run, in virtual ms. RunLatency allows up to 30000 ms
// more after it for messages still on the way.
constexpr std::int64_t kLatencyRunMs = 60000;
constexpr std::int64_t kThroughputRunMs = 30000;
constexpr std::size_t kLatencyMessage = 200;
constexpr std::size_t kBulkMessage = 1000;
// A count of messages, not of kilobytes: with kBulkMessage at 1000 bytes, 64 messages keep about
// 64 KB in flight, because RunThroughput never lets sent get ahead of delivered by more than this.
constexpr std::size_t kBulkQueued = 64;

// The two endpoints on the simulated network. Both transports open them, and the ENet hooks map
// ENet's sockets onto them.
const TNetAddress kSender{AddressValue(127, 0, 0, 1), 4001};
const TNetAddress kReceiver{AddressValue(127, 0, 0, 2), 4000};

// loss is a fraction from 0 to 1. Latency and Throughput divide the benchmark argument by 100, so
// an argument of 5 becomes 0.05.
TSimLinkProfile LinkWithLoss(double loss) {
    TSimLinkProfile profile;
    profile.loss = loss;
    profile.delayMs = 25;
    profile.jitterMs = 10;
    return profile;
}

// RunLatency fills median, p99, delivered and sent. RunThroughput fills kbPerSecond, delivered and
// sent. Fields a run does not set stay 0.
struct TResult {
    double median = 0;
    double p99 = 0;
    double kbPerSecond = 0;
    std::size_t delivered = 0;
    std::size_t sent = 0;
    bool connectedAtEnd = false;
};

// Takes the values by copy, so the sort leaves the caller's vector as it was. Rounds to the
// nearest index over size - 1: for 200 values and 0.99, 0.99 * 199 + 0.5 = 197.51, which gives
// index 197. Empty input returns 0.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Fills every byte with the low byte of index, then overwrites the first four bytes with index in
// host byte order. size must be at least 4, which holds for both message sizes used here.
std::vector<std::uint8_t> Numbered(std::uint32_t index, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(index));
    std::memcpy(bytes.data(), &index, sizeof index);
    return bytes;
}

// Reads back the index that Numbered wrote. Both ends run in this process, so the byte order
// matches. The message must be at least 4 bytes long.
std::uint32_t IndexOf(std::span<const std::uint8_t> bytes) {
    std::uint32_t index = 0;
    std::memcpy(&index, bytes.data(), sizeof index);
    return index;
}

// A stand-in for the two sides of a transport in one scenario.
class ITransport {
public:
    virtual ~ITransport() = default;
    // Services both sides at the virtual time now.
    virtual void Step(std::int64_t now) = 0;
    // Returns false when the message was not accepted. The scenarios count only messages that were
    // accepted.
    virtual bool Send(std::span<const std::uint8_t> bytes) = 0;
    // Messages the receiver got during the last step.
    virtual std::vector<std::vector<std::uint8_t>> Received() = 0;
    virtual bool Connected() const = 0;
};

// ---- The reliable connection layer ------------------------------------------------------

class TOurTransport final : public ITransport {
public:
    // log_ is declared above sender_ and receiver_, so it is constructed before them. Each core
    // gets a different seed, so their random streams differ.
    explicit TOurTransport(TSimNetwork& network)
        : network_(network), senderSocket_(network.Open(kSender)), receiverSocket_(network.Open(kReceiver)),
          sender_(log_, Random(1)), receiver_(log_, Random(2)) {
        sender_.AttachSocket(senderSocket_.get());
        receiver_.AttachSocket(receiverSocket_.get());
        receiverId_ = receiver_.Create(true);
        senderId_ = sender_.Create(false);
        sender_.Connect(senderId_, kReceiver);
    }
    bool Connected() const override { return sender_.Info(senderId_)->connected; }
    // Sets the network clock before either side passes, so both see the same time. Sender events
    // are thrown away because only deliveries are measured. Receiver events build up until
    // Received drains them.
    void Step(std::int64_t now) override {
        network_.SetNow(now);
        sender_.Pass(now, senderEvents_);
        receiver_.Pass(now, receiverEvents_);
        senderEvents_.clear();
    }
    bool Send(std::span<const std::uint8_t> bytes) override {
        if (!Connected()) return false;
        sender_.Send(senderId_, bytes, 0);
        return true;
    }
    // Keeps only user messages. Clearing the list means each delivery is reported once.
    std::vector<std::vector<std::uint8_t>> Received() override {
        std::vector<std::vector<std::uint8_t>> out;
        for (const TNetEvent& e : receiverEvents_) {
            if (e.kind == TNetEventKind::UserMsg) out.push_back(e.message->data);
        }
        receiverEvents_.clear();
        return out;
    }

private:
    // An xorshift generator using shifts of 13, 17 and 5. A state of zero would stay zero; for the
    // seeds 1 and 2 used here, the scrambled start is nonzero.
    static TRandom32 Random(std::uint32_t seed) {
        return [state = seed * 2654435761u + 1]() mutable {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
    }
    TSimNetwork& network_;
    TNullNetLog log_;
    std::unique_ptr<TSimSocket> senderSocket_;
    std::unique_ptr<TSimSocket> receiverSocket_;
    TNetCore sender_;
    TNetCore receiver_;
    std::int32_t senderId_ = 0;
    std::int32_t receiverId_ = 0;
    std::vector<TNetEvent> senderEvents_;
    std::vector<TNetEvent> receiverEvents_;
};

#ifdef DM_BENCH_ENET
// ---- ENet on the simulated link -----------------------------------------------------------

TSimNetwork* gNetwork = nullptr;
// The virtual clock that enet_time_get returns. Step sets it. The hooks are plain C functions with
// no context, so the clock and the network are globals.
std::int64_t gNow = 0;
// Maps ENet's real socket handles to simulated addresses, so the hooks know which endpoint is
// sending or receiving.
std::map<ENetSocket, TNetAddress> gEndpoints;

class TEnetTransport final : public ITransport {
public:
    // Binding port 0 lets the system choose a real port, which never carries traffic. The connect
    // address is kReceiver, which reaches the receiver host only through the hooks. The handshake
    // itself happens over later Steps.
    explicit TEnetTransport(TSimNetwork& network)
        : senderSocket_(network.Open(kSender)), receiverSocket_(network.Open(kReceiver)) {
        gNetwork = &network;
        ENetAddress bindAddress{AddressValue(127, 0, 0, 1), 0}; // a real socket that carries nothing
        receiver_ = enet_host_create(&bindAddress, 1, 1, 0, 0);
        sender_ = enet_host_create(nullptr, 1, 1, 0, 0);
        gEndpoints[receiver_->socket] = kReceiver;
        gEndpoints[sender_->socket] = kSender;
        const ENetAddress to{kReceiver.address, kReceiver.port};
        peer_ = enet_host_connect(sender_, &to, 1, 0);
    }
    // After the map is cleared, the send hook returns -1 for these sockets, so anything ENet sends
    // while the hosts are destroyed goes nowhere.
    ~TEnetTransport() override {
        gEndpoints.clear();
        enet_host_destroy(sender_);
        enet_host_destroy(receiver_);
        gNetwork = nullptr;
    }
    bool Connected() const override { return connected_; }
    // A timeout of 0 handles only what is due at this virtual millisecond. Each loop drains every
    // pending event. The receiver's packet bytes are copied before the packet is destroyed.
    void Step(std::int64_t now) override {
        gNow = now;
        gNetwork->SetNow(now);
        ENetEvent event;
        while (enet_host_service(sender_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) connected_ = false;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        while (enet_host_service(receiver_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                received_.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }
    // enet_peer_send returns 0 on success.
    bool Send(std::span<const std::uint8_t> bytes) override {
        if (!connected_) return false;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        return enet_peer_send(peer_, 0, packet) == 0;
    }
    // Hands over the collected messages and leaves the list empty for the next step.
    std::vector<std::vector<std::uint8_t>> Received() override { return std::exchange(received_, {}); }

private:
    std::unique_ptr<TSimSocket> senderSocket_; // binds the endpoints; ENet reaches them through the hooks
    std::unique_ptr<TSimSocket> receiverSocket_;
    ENetHost* sender_ = nullptr;
    ENetHost* receiver_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    std::vector<std::vector<std::uint8_t>> received_;
};
#endif

// ---- Scenarios -------------------------------------------------------------------------------

template <class T>
std::unique_ptr<T> Connected(TSimNetwork& network, std::int64_t& now) {
    // Steps for at most 10000 virtual ms. If the connection never opens, the transport is returned
    // anyway: Send then refuses and the connected counter reports 0. now carries on into the
    // measurement.
    auto transport = std::make_unique<T>(network);
    while (!transport->Connected() && now < 10000) transport->Step(++now);
    return transport;
}

// A message is sent when t - start is 50, 100, … 59950, which makes 1199 sends at most. A
// message's index equals its position in sentAt, because a refused send adds no entry, so IndexOf
// finds its send time. Latency is measured at the step in which the message is delivered.
TResult RunLatency(ITransport& transport, TSimNetwork& network, double loss, std::int64_t& now) {
    network.SetProfile(LinkWithLoss(loss));
    TResult result;
    std::vector<std::int64_t> sentAt;
    std::vector<double> latencies;
    const std::int64_t start = now;
    while (now < start + kLatencyRunMs + 30000) {
        const std::int64_t t = ++now;
        if (t < start + kLatencyRunMs && (t - start) % 50 == 0) {
            if (transport.Send(Numbered(static_cast<std::uint32_t>(sentAt.size()), kLatencyMessage))) {
                sentAt.push_back(t);
            }
        }
        transport.Step(t);
        for (const auto& message : transport.Received()) {
            latencies.push_back(static_cast<double>(t - sentAt[IndexOf(message)]));
        }
        // Ends early once the sending window is over and every accepted message has arrived.
        if (t >= start + kLatencyRunMs && latencies.size() == sentAt.size()) break;
    }
    result.sent = sentAt.size();
    result.delivered = latencies.size();
    result.connectedAtEnd = transport.Connected();
    result.median = Percentile(latencies, 0.5);
    result.p99 = Percentile(latencies, 0.99);
    return result;
}

// kbPerSecond divides by the whole 30 s. For example, 3,072,000 bytes gives 3000 KB / 30 = 100
// KB/s.
TResult RunThroughput(ITransport& transport, TSimNetwork& network, double loss, std::int64_t& now) {
    network.SetProfile(LinkWithLoss(loss));
    TResult result;
    const std::int64_t start = now;
    std::size_t sent = 0;
    std::uint64_t bytes = 0;
    while (now < start + kThroughputRunMs) {
        const std::int64_t t = ++now;
        // Refills the window before each step. It stops when 64 messages are outstanding or when
        // the transport refuses a send.
        while (sent < result.delivered + kBulkQueued &&
               transport.Send(Numbered(static_cast<std::uint32_t>(sent), kBulkMessage))) {
            ++sent;
        }
        transport.Step(t);
        for (const auto& message : transport.Received()) {
            ++result.delivered;
            bytes += message.size();
        }
    }
    result.sent = sent;
    result.connectedAtEnd = transport.Connected();
    result.kbPerSecond =
        static_cast<double>(bytes) / 1024.0 / (static_cast<double>(kThroughputRunMs) / 1000.0);
    return result;
}

// Each iteration builds a fresh network with seed 42, so runs see the same link. Only the last
// iteration's result is reported, and LossArgs asks for a single iteration.
template <class T>
void Latency(benchmark::State& state) {
    TResult result;
    for (auto _ : state) {
        TSimNetwork network(42);
        std::int64_t now = 0;
        auto transport = Connected<T>(network, now);
        result = RunLatency(*transport, network, static_cast<double>(state.range(0)) / 100.0, now);
    }
    state.counters["median_ms"] = result.median;
    state.counters["p99_ms"] = result.p99;
    state.counters["delivered"] = static_cast<double>(result.delivered);
    state.counters["sent"] = static_cast<double>(result.sent);
    state.counters["connected"] = result.connectedAtEnd ? 1 : 0;
}

// Uses seed 43, a different link sequence from the latency run. As in Latency, the result reported
// is that of the last iteration.
template <class T>
void Throughput(benchmark::State& state) {
    TResult result;
    for (auto _ : state) {
        TSimNetwork network(43);
        std::int64_t now = 0;
        auto transport = Connected<T>(network, now);
        result = RunThroughput(*transport, network, static_cast<double>(state.range(0)) / 100.0, now);
    }
    state.counters["KB_per_s"] = result.kbPerSecond;
    state.counters["delivered"] = static_cast<double>(result.delivered);
    state.counters["connected"] = result.connectedAtEnd ? 1 : 0;
}

// Each measure at 0, 5 and 20 % loss; one iteration, as the link is simulated in virtual time.
void LossArgs(benchmark::internal::Benchmark* b) {
    // Virtual time does not depend on machine speed, so one iteration is enough.
    b->ArgName("loss_pct")->Arg(0)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(Latency, TOurTransport)->Name("BM_Latency_Duelmoor")->Apply(LossArgs);
BENCHMARK_TEMPLATE(Throughput, TOurTransport)->Name("BM_Throughput_Duelmoor")->Apply(LossArgs);
#ifdef DM_BENCH_ENET
BENCHMARK_TEMPLATE(Latency, TEnetTransport)->Name("BM_Latency_ENet")->Apply(LossArgs);
BENCHMARK_TEMPLATE(Throughput, TEnetTransport)->Name("BM_Throughput_ENet")->Apply(LossArgs);
#endif

} // namespace

#ifdef DM_BENCH_ENET
// ENet's socket and clock calls, redirected to the simulated link and the virtual clock.
extern "C" {

// Joins ENet's scatter buffers into one simulated datagram. With an unknown socket or no network,
// it returns -1, which ENet takes as a send error.
int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
    std::vector<std::uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        const auto* data = static_cast<const std::uint8_t*>(buffers[i].data);
        bytes.insert(bytes.end(), data, data + buffers[i].dataLength);
    }
    const auto from = gEndpoints.find(socket);
    if (gNetwork == nullptr || from == gEndpoints.end()) return -1;
    gNetwork->Submit(from->second, {address->host, address->port}, bytes);
    return static_cast<int>(bytes.size());
}

// Returns 0 when nothing is queued for this endpoint. Only the first buffer is filled, and a
// datagram longer than that buffer returns -1.
int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t count) {
    const auto at = gEndpoints.find(socket);
    if (gNetwork == nullptr || at == gEndpoints.end() || count == 0) return -1;
    TSimDatagram datagram;
    if (!gNetwork->Take(at->second, datagram)) return 0;
    if (datagram.data.size() > buffers[0].dataLength) return -1;
    std::memcpy(buffers[0].data, datagram.data.data(), datagram.data.size());
    if (address != nullptr) {
        address->host = datagram.from.address;
        address->port = datagram.from.port;
    }
    return static_cast<int>(datagram.data.size());
}

// Always reports no socket as ready and returns at once. Servicing is driven entirely by Step with
// timeout 0.
int enet_socket_wait(ENetSocket, enet_uint32* condition, enet_uint32) {
    *condition = ENET_SOCKET_WAIT_NONE;
    return 0;
}

// Truncates the virtual milliseconds to 32 bits. The runs here stay far below that limit.
enet_uint32 enet_time_get(void) {
    return static_cast<enet_uint32>(gNow);
}

} // extern "C"

// ENet must be initialised before any benchmark creates a host. If initialisation fails, the
// program exits with status 1 without running anything.
int main(int argc, char** argv) {
    if (enet_initialize() != 0) return 1;
    const int status = dm::bench::RunBenchmarks(argc, argv);
    enet_deinitialize();
    return status;
}
#else
DM_BENCHMARK_MAIN()
#endif
