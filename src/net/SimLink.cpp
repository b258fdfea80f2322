// The simulated network; see SimLink.h. Random decisions come from a small
// seeded generator of our own, so a seed gives the same run with any library.
#include "net/SimLink.h"

#include <algorithm>
#include <stdexcept>

namespace dm {

TSimNetwork::TSimNetwork(std::uint64_t seed) : state_(seed ^ 0x9E3779B97F4A7C15ull) {}

TSimNetwork::~TSimNetwork() = default;

double TSimNetwork::Uniform() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // z >> 11 keeps the top 53 bits and the factor scales them into [0, 1), so 1.0 is never
    // returned.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

std::int64_t TSimNetwork::UniformInt(std::int64_t max) {
    if (max <= 0) return 0;
    // Scaling by max + 1 and truncating spreads results over 0..max, with std::min guarding
    // against rounding up; e.g. max 7 and Uniform 0.99 give 7.92, so 7.
    return std::min<std::int64_t>(max, static_cast<std::int64_t>(Uniform() * static_cast<double>(max + 1)));
}

std::unique_ptr<TSimSocket> TSimNetwork::Open(const TNetAddress& address) {
    return std::make_unique<TSimSocket>(*this, address);
}

void TSimNetwork::Bind(const TNetAddress& address) {
    // A second bind of the same endpoint throws; Unbind later discards any datagrams still queued
    // there.
    if (!inboxes_.emplace(address, TInbox{}).second) throw std::invalid_argument("simulated endpoint in use");
}

void TSimNetwork::Unbind(const TNetAddress& address) {
    inboxes_.erase(address);
}

void TSimNetwork::Submit(const TNetAddress& from, const TNetAddress& to, std::span<const std::uint8_t> data) {
    TSimDatagram datagram{from, to, std::vector<std::uint8_t>(data.begin(), data.end())};
    ++stats_.sent;
    if (tap_) tap_(datagram);
    // The generator is drawn in a fixed order per datagram, and a rejecting filter skips the loss
    // draw, so adding a filter shifts every later random decision for the same seed.
    if ((filter_ && !filter_(datagram)) || Uniform() < profile_.loss) {
        ++stats_.lost;
        return;
    }
    if (Uniform() < profile_.truncate && !datagram.data.empty()) {
        ++stats_.truncated;
        // Keeps 0 to min(size - 1, 7) bytes, so the result is always shorter than both the
        // datagram and the 8-byte header: 20 bytes become 0..7, 3 bytes become 0..2.
        datagram.data.resize(static_cast<std::size_t>(
            UniformInt(std::min<std::int64_t>(static_cast<std::int64_t>(datagram.data.size()) - 1, 7))));
    }
    if (Uniform() < profile_.portChange) {
        ++stats_.portChanged;
        datagram.from.port = static_cast<std::uint16_t>(datagram.from.port + 1);
    }
    std::int64_t extra = 0;
    if (Uniform() < profile_.reorder) {
        ++stats_.reordered;
        extra = 1 + UniformInt(profile_.reorderMs);
    }
    if (Uniform() < profile_.duplicate) {
        ++stats_.duplicated;
        // The copy is queued before the original is moved; each Enqueue draws its own jitter, so
        // with jitterMs set the copy can still arrive first.
        Enqueue(datagram, extra + 1 + UniformInt(profile_.reorderMs));
    }
    Enqueue(std::move(datagram), extra);
}

void TSimNetwork::Enqueue(TSimDatagram datagram, std::int64_t extraMs) {
    const std::int64_t arrival = now_ + profile_.delayMs + UniformInt(profile_.jitterMs) + extraMs;
    // A broadcast is copied into every bound inbox on the destination port, the sender's own
    // included, with to rewritten to that endpoint; when none match, nothing is counted as lost.
    if (datagram.to.address == kBroadcastAddress) {
        for (auto& [address, inbox] : inboxes_) {
            if (address.port != datagram.to.port) continue;
            TSimDatagram copy = datagram;
            copy.to = address;
            // The running sequence number breaks ties, so datagrams with the same arrival time
            // come out in the order they were queued.
            inbox.emplace(std::make_pair(arrival, sequence_++), std::move(copy));
        }
        return;
    }
    const auto it = inboxes_.find(datagram.to);
    if (it == inboxes_.end()) {
        ++stats_.lost;
        return;
    }
    it->second.emplace(std::make_pair(arrival, sequence_++), std::move(datagram));
}

bool TSimNetwork::Take(const TNetAddress& at, TSimDatagram& out) {
    const auto it = inboxes_.find(at);
    if (it == inboxes_.end() || it->second.empty()) return false;
    const auto first = it->second.begin();
    // The inbox is ordered by arrival, so if its first datagram is not due yet none is; delivered
    // counts only datagrams actually taken.
    if (first->first.first > now_) return false;
    out = std::move(first->second);
    it->second.erase(first);
    ++stats_.delivered;
    return true;
}

TSimSocket::TSimSocket(TSimNetwork& network, const TNetAddress& address)
    : network_(network), address_(address) {
    network_.Bind(address_);
}

TSimSocket::~TSimSocket() {
    network_.Unbind(address_);
}

TReceiveStatus TSimSocket::Receive(TNetAddress& from, std::span<std::uint8_t> buffer, std::size_t& size) {
    TSimDatagram datagram;
    if (!network_.Take(address_, datagram)) return TReceiveStatus::Empty;
    // Take has already removed the datagram, so one too large for the buffer is lost, and from and
    // size stay unchanged.
    if (datagram.data.size() > buffer.size()) return TReceiveStatus::Dropped; // too large for the buffer
    std::copy(datagram.data.begin(), datagram.data.end(), buffer.begin());
    size = datagram.data.size();
    from = datagram.from;
    return TReceiveStatus::Datagram;
}

void TSimSocket::Send(const TNetAddress& to, std::span<const std::uint8_t> data) {
    network_.Submit(address_, to, data);
}

} // namespace dm
