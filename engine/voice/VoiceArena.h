#pragma once

#include "platform/HugePageBlock.h"

#include <cstddef>

// Room for a synthesiser's voices side by side in one block of huge pages. The render walks
// every sounding voice's state each block; spread over normal pages, 64 voices alone would need
// more TLB entries than the core has. Slots are handed out in order and never given back: the
// memory goes with the arena, which must outlive the voices built in it.

namespace vantorel
{
class VoiceArena
{
public:
    // Throws std::bad_alloc when no memory can be had.
    VoiceArena (std::size_t slotBytes, int slotCount);

    // The next slot (slotBytes, 64-byte aligned), or null when every slot is taken.
    void* take() noexcept;

    std::size_t slotSize() const noexcept { return slotBytes; }
    int slotsTaken() const noexcept { return taken; }
    const platform::HugePageBlock& memory() const noexcept { return block; }

private:
    std::size_t slotBytes;
    int slotCount, taken = 0;
    platform::HugePageBlock block;
};
} // namespace vantorel
