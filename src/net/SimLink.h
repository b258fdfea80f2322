// A simulated datagram network for tests and benchmarks: sockets bound to
// made-up endpoints exchange datagrams through a seeded link that can lose,
// duplicate, delay, reorder and truncate them or change their source port, on
// a virtual clock the caller moves. No threads, no sleeps, no real sockets: a
// run replays exactly from its seed. Relies on DatagramSocket.h.
#pragma once

#include "net/DatagramSocket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace dm {

// What the link does to each datagram (probabilities 0..1, times in ms).
struct TSimLinkProfile {
    double loss = 0;           // lost
    double duplicate = 0;      // delivered twice (the copy a little later)
    double reorder = 0;        // held back by up to reorderMs more, so later ones overtake it
    double truncate = 0;       // cut inside its header (what a short read delivers)
    double portChange = 0;     // arrives from the sender's port + 1
    std::int64_t delayMs = 0;  // one-way delay
    std::int64_t jitterMs = 0; // plus 0..jitterMs
    std::int64_t reorderMs = 40;
};

// One datagram in flight.
struct TSimDatagram {
    TNetAddress from;
    TNetAddress to;
    std::vector<std::uint8_t> data;
};

class TSimSocket;

class TSimNetwork {
public:
    explicit TSimNetwork(std::uint64_t seed);
    ~TSimNetwork();
    TSimNetwork(const TSimNetwork&) = delete;
    TSimNetwork& operator=(const TSimNetwork&) = delete;

    // The profile for datagrams sent from now on.
    void SetProfile(const TSimLinkProfile& profile) { profile_ = profile; }
    const TSimLinkProfile& Profile() const { return profile_; }
    // The virtual time; datagrams become receivable when it reaches their arrival.
    void SetNow(std::int64_t nowMs) { now_ = nowMs; }
    std::int64_t Now() const { return now_; }

    // A socket bound to an endpoint (the network must outlive it).
    std::unique_ptr<TSimSocket> Open(const TNetAddress& address);
    // Called with every datagram sent, before the link acts on it.
    void SetTap(std::function<void(const TSimDatagram&)> tap) { tap_ = std::move(tap); }
    // Decides for every datagram sent whether the link carries it at all (false: lost).
    void SetFilter(std::function<bool(const TSimDatagram&)> filter) { filter_ = std::move(filter); }

    // Puts a datagram on the link (255.255.255.255 reaches every socket on the port).
    void Submit(const TNetAddress& from, const TNetAddress& to, std::span<const std::uint8_t> data);
    // Takes the next datagram that has arrived at an endpoint.
    bool Take(const TNetAddress& at, TSimDatagram& out);

    struct TStats {
        std::uint64_t sent = 0, delivered = 0, lost = 0, duplicated = 0, reordered = 0, truncated = 0,
                      portChanged = 0;
    };
    const TStats& Stats() const { return stats_; }

private:
    friend class TSimSocket;
    void Bind(const TNetAddress& address);
    void Unbind(const TNetAddress& address);
    void Enqueue(TSimDatagram datagram, std::int64_t extraMs);
    double Uniform();
    std::int64_t UniformInt(std::int64_t max); // 0..max

    using TInbox = std::multimap<std::pair<std::int64_t, std::uint64_t>, TSimDatagram>;
    std::uint64_t state_;
    std::uint64_t sequence_ = 0;
    std::int64_t now_ = 0;
    TSimLinkProfile profile_;
    std::function<void(const TSimDatagram&)> tap_;
    std::function<bool(const TSimDatagram&)> filter_;
    std::map<TNetAddress, TInbox> inboxes_;
    TStats stats_;
};

// A socket of a simulated network.
class TSimSocket final : public IDatagramSocket {
public:
    TSimSocket(TSimNetwork& network, const TNetAddress& address);
    ~TSimSocket() override;
    TSimSocket(const TSimSocket&) = delete;
    TSimSocket& operator=(const TSimSocket&) = delete;

    TReceiveStatus Receive(TNetAddress& from, std::span<std::uint8_t> buffer, std::size_t& size) override;
    void Send(const TNetAddress& to, std::span<const std::uint8_t> data) override;
    const TNetAddress& Address() const { return address_; }

private:
    TSimNetwork& network_;
    TNetAddress address_;
};

} // namespace dm
