// Fuzz target for the datagram handling of the network core. A core holding
// one established and one accepting connection (B) receives the input's
// datagrams from its peer's endpoint or from a stranger, while both sides also
// exchange real messages; nothing may crash, read outside its bytes or leave
// the table inconsistent.
// Input: records of [flags][length, 2 bytes LE][bytes]. Flags: bit 0 from a
// stranger; bit 1 the first 4 bytes become the established connection's id,
// bit 2 the accepting connection's id; bit 3 A sends the bytes as a message,
// bit 5 B does (nothing is injected then); bit 4 ten passes go by, else one.
#include "net/NetTestKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void PutId(std::vector<std::uint8_t>& bytes, std::int32_t id) {
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(id) >> (8 * i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dm;
    test::TSimPair pair(5);
    if (!pair.Connect()) std::abort();
    const std::int32_t acceptor = pair.b.core.Create(true);
    const TNetAddress stranger = test::Loopback(7777, 9);

    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        std::vector<std::uint8_t> bytes(data + at + 3, data + at + 3 + length);
        at += 3 + length;

        if (flags & 0x08) {
            if (pair.a.Info(pair.idA).connected) pair.a.core.Send(pair.idA, bytes, 0);
        } else if (flags & 0x20) {
            if (pair.b.Info(pair.idB).connected) pair.b.core.Send(pair.idB, bytes, 20);
        } else {
            if (flags & 0x02) {
                PutId(bytes, pair.idB);
            } else if (flags & 0x04) {
                PutId(bytes, acceptor);
            }
            pair.network.Submit((flags & 0x01) ? stranger : pair.a.socket->Address(),
                                pair.b.socket->Address(), bytes);
        }
        pair.Steps((flags & 0x10) ? 10 : 1);
    }
    pair.Steps(50);
    if (pair.b.core.Count() > 2) std::abort(); // a datagram never creates a connection
    return 0;
}
