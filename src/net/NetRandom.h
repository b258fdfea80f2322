// Random numbers for session ids and request numbers, drawn from the system's
// secure source so that a peer cannot predict them.
#pragma once

#include <cstdint>
#include <functional>

namespace dm {

// A source of uniformly random 32-bit values.
using TRandom32 = std::function<std::uint32_t()>;

// A value from the kernel's secure random source (getrandom). Throws
// std::system_error when the source fails, which a running Linux never does.
std::uint32_t SecureRandom32();

} // namespace dm
