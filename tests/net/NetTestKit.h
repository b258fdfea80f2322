// Test kit for the network core: a log that keeps its lines, a repeatable
// random source, and two cores joined by a simulated link on a virtual clock
// that moves one pass (10 ms) per step. No threads, no sleeps, no sockets.
#pragma once

#include "net/NetCore.h"
#include "net/NetText.h"
#include "net/SimLink.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dm::test {

// Keeps every normal log line; debug lines are not asked for.
class TTestLog final : public INetLog {
public:
    void Write(std::string_view text) override { lines.emplace_back(text); }
    void Debug(std::string_view, int) override {}
    bool DebugWanted(int) const override { return false; }
    // Lines that contain a text.
    std::size_t Count(std::string_view text) const {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    std::vector<std::string> lines;
};

// A repeatable random source (xorshift32); never returns the same value twice in a row.
inline TRandom32 TestRandom(std::uint32_t seed) {
    auto state = std::make_shared<std::uint32_t>(seed != 0 ? seed : 1);
    return [state] {
        std::uint32_t x = *state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return *state = x;
    };
}

inline TNetAddress Loopback(std::uint16_t port, std::uint8_t last = 1) {
    return {AddressValue(127, 0, 0, last), port};
}

// One core on a simulated socket, with every event it raised.
struct TSimPeer {
    TSimPeer(TSimNetwork& network, const TNetAddress& address, std::uint32_t seed)
        : socket(network.Open(address)), core(log, TestRandom(seed), 0) {
        core.AttachSocket(socket.get());
    }
    std::size_t CountEvents(TNetEventKind kind) const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const TNetEvent& e) { return e.kind == kind; }));
    }
    std::vector<std::shared_ptr<const TNetMessage>> Messages() const {
        std::vector<std::shared_ptr<const TNetMessage>> out;
        for (const TNetEvent& e : events) {
            if (e.kind == TNetEventKind::UserMsg) out.push_back(e.message);
        }
        return out;
    }
    TConnectionInfo Info(std::int32_t id) const { return core.Info(id).value_or(TConnectionInfo{}); }

    TTestLog log;
    std::unique_ptr<TSimSocket> socket;
    TNetCore core;
    std::vector<TNetEvent> events;
};

// Two cores, A (127.0.0.1:5000) and B (127.0.0.2:6000), on one simulated link.
class TSimPair {
public:
    explicit TSimPair(std::uint64_t seed = 1, TNetAddress addressA = Loopback(5000, 1),
                      TNetAddress addressB = Loopback(6000, 2))
        : network(seed), a(network, addressA, static_cast<std::uint32_t>(seed * 7 + 1)),
          b(network, addressB, static_cast<std::uint32_t>(seed * 13 + 5)) {
        network.SetTap([this](const TSimDatagram& d) { sent.push_back({now, d}); });
    }

    // One pass of both cores.
    void Step() {
        now += kNetPassMs;
        network.SetNow(now);
        a.core.Pass(now, a.events);
        b.core.Pass(now, b.events);
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    // Steps until done() holds; false when maxSteps went by first.
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 100000) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // B accepts, A connects; both end connected.
    bool Connect() {
        idB = b.core.Create(true);
        idA = a.core.Create(false);
        a.core.Connect(idA, b.socket->Address());
        return RunUntil([this] { return a.Info(idA).connected && b.Info(idB).connected; }, 100);
    }

    // What a datagram sent by the tap looked like.
    struct TSent {
        std::int64_t at;
        TSimDatagram datagram;
    };
    // The datagrams of a type sent from an endpoint.
    std::vector<TSent> SentBy(const TNetAddress& from, TPacketType type) const {
        std::vector<TSent> out;
        for (const TSent& s : sent) {
            const TDatagramView view = ParseDatagram(s.datagram.data);
            if (s.datagram.from == from && view.Ok() && view.header.type == type) out.push_back(s);
        }
        return out;
    }

    std::int64_t now = 0;
    TSimNetwork network;
    TSimPeer a;
    TSimPeer b;
    std::int32_t idA = 0;
    std::int32_t idB = 0;
    std::vector<TSent> sent;
};

// The bytes of message index of a seeded stream: repeatable and self-checking.
inline std::vector<std::uint8_t> PatternBytes(std::uint64_t seed, std::uint64_t index, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull + size;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 7;
        x ^= x >> 9;
        bytes[i] = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

} // namespace dm::test
