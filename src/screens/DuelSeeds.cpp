/*
 * Picks a duel seed from the seed table, a flat run of 4-byte records, by moving a stored position
 * and writing the new position back. ReadTable and ReadPosition turn a missing or unreadable file
 * into "nothing", logging read errors, so PickDuelSeed starts at a random place instead.
 * NextSeedPosition does the arithmetic, and RecordAt reads the chosen record.
 */
#include "screens/DuelSeeds.h"

#include "foundation/MyServis.h"
#include "platform/ByteCodec.h"
#include "platform/Files.h"

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace dm {
namespace {

constexpr std::string_view kSeedTable = "indexes.dat";
constexpr std::string_view kPositionFile = "inf\\index.dmr";
// The seed table is small; a bigger file is not a seed table.
constexpr std::uintmax_t kMaxTableBytes = 16u << 20;

// a mod count within 0..count−1 also for negative a
std::int32_t Wrap(std::int64_t a, std::int32_t count) {
    // In C++ a negative dividend leaves a negative remainder. For example, Wrap(-3, 5) gives r =
    // -3, and adding 5 yields 2.
    const std::int64_t r = a % count;
    return static_cast<std::int32_t>(r < 0 ? r + count : r);
}

std::vector<std::uint8_t> ReadTable() {
    const auto path = FindGameFile(kSeedTable);
    if (!path) return {};
    try {
        return ReadWholeFile(*path, kMaxTableBytes);
    } catch (const TFileError& e) {
        LogWrite(e.what());
        return {};
    }
}

std::optional<std::int32_t> ReadPosition() {
    const auto path = FindGameFile(kPositionFile);
    if (!path) return std::nullopt;
    try {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(*path, 1u << 10);
        TByteReader in(bytes, "seed position file");
        return in.I32();
    } catch (const std::exception& e) {
        LogWrite(e.what());
        return std::nullopt;
    }
}

std::uint32_t RecordAt(const std::vector<std::uint8_t>& table, std::int32_t index) {
    TByteReader in(table, "seed table");
    in.Skip(static_cast<std::size_t>(index) * 4);
    return in.U32();
}

} // namespace

std::int32_t NextSeedPosition(std::optional<std::int32_t> stored, std::int32_t step, std::int32_t count,
                              const TRandomBelow& random) {
    if (!stored) return Wrap(random(count), count);
    const std::int32_t old = *stored;
    // The 64-bit sum keeps a stored position near the int32 maximum from overflowing.
    if (step == 0) return Wrap(std::int64_t{old} + random(1000) + 1, count);
    if (step == -1) return Wrap(std::int64_t{old} + 11, count);
    std::int32_t p = Wrap(std::int64_t{old} + step, count);
    // a table of one or two records may have no other place: after a full round the
    // first place is kept
    for (std::int32_t tries = 0; (p == old || p == step) && tries < count; ++tries) {
        p = Wrap(std::int64_t{p} + 1, count);
    }
    return p;
}

std::optional<std::uint32_t> PickDuelSeed(std::int32_t step, const TRandomBelow& random) {
    const std::vector<std::uint8_t> table = ReadTable();
    // Trailing bytes past the last whole record are ignored.
    const auto count = static_cast<std::int32_t>(table.size() / 4);
    if (count == 0) return std::nullopt;
    const std::int32_t p = NextSeedPosition(ReadPosition(), step, count, random);
    // The new position is stored before the seed is read. A failed write is only logged, and the
    // seed is still returned.
    TByteWriter out(4);
    out.I32(p);
    try {
        WriteFileAtomic(UserPath(kPositionFile), out.Data());
    } catch (const TFileError& e) {
        LogWrite(e.what());
    }
    return RecordAt(table, p);
}

std::optional<std::uint32_t> PickDuelSeed(std::int32_t step) {
    std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return PickDuelSeed(step, [&generator](std::int32_t limit) {
        // limit - 1 needs limit > 0. Callers pass count (at least 1) or 1000.
        return std::uniform_int_distribution<std::int32_t>(0, limit - 1)(generator);
    });
}

void LogSeedTableSum() {
    const std::vector<std::uint8_t> table = ReadTable();
    std::uint64_t sum = 0;
    // With the 16 MiB cap, at most 4M records of up to 2^32 each fit in the 64-bit sum.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(table.size() / 4); ++i) sum += RecordAt(table, i);
    LogWrite("Sum of indexes is = " + std::to_string(sum));
}

} // namespace dm
