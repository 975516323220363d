/*
 * Places voices in slots of one arena block or on the heap, each behind a header line that records
 * which. Both forms of operator new write that header through markHome and return the address just
 * past it. operator delete steps back by the same distance and frees heap memory only.
 */
#include "engine/voice/VoiceArena.h"

#include "engine/voice/VantorelVoice.h"

#include <cstdint>
#include <new>

namespace vantorel
{
namespace
{
constexpr std::size_t slotAlignment = 64;

// Rounds up to a multiple of 64: 1 gives 64, 64 stays 64, 65 gives 128.
std::size_t roundToSlot (std::size_t bytes) noexcept
{
    return (bytes + slotAlignment - 1) / slotAlignment * slotAlignment;
}

// A voice's memory starts with one line that says where it came from, so that delete (which
// the synthesiser's voice list calls) knows whether to free it.
enum class VoiceHome : std::uint32_t
{
    heap = 0x48656170,
    arena = 0x4172656e
};
// A full line, though the mark is smaller, so the voice behind it keeps the 64-byte alignment.
constexpr std::size_t homeBytes = slotAlignment;
static_assert (alignof (VantorelVoice) <= slotAlignment);

void* markHome (void* memory, VoiceHome home) noexcept
{
    *static_cast<VoiceHome*> (memory) = home;
    return static_cast<unsigned char*> (memory) + homeBytes;
}

void* homeOf (void* voice) noexcept
{
    return static_cast<unsigned char*> (voice) - homeBytes;
}
} // namespace

VoiceArena::VoiceArena (std::size_t bytesPerSlot, int slots)
    : slotBytes (roundToSlot (bytesPerSlot)), slotCount (slots > 0 ? slots : 0),
      block (slotBytes * (std::size_t)slotCount)
{
}

void* VoiceArena::take() noexcept
{
    // A refused call leaves the count alone, so later calls are refused too.
    if (taken >= slotCount)
        return nullptr;
    return static_cast<unsigned char*> (block.data()) + slotBytes * (std::size_t)taken++;
}

//==============================================================================
void* VantorelVoice::operator new (std::size_t bytes)
{
    return markHome (::operator new (homeBytes + bytes, std::align_val_t{slotAlignment}), VoiceHome::heap);
}

void* VantorelVoice::operator new (std::size_t bytes, VoiceArena& arena)
{
    // The size is tested first, so a voice too large for the slot uses none up.
    void* slot = homeBytes + bytes <= arena.slotSize() ? arena.take() : nullptr;
    if (slot == nullptr)
        throw std::bad_alloc();
    return markHome (slot, VoiceHome::arena);
}

void VantorelVoice::operator delete (void* voice) noexcept
{
    if (voice == nullptr)
        return;
    void* home = homeOf (voice);
    if (*static_cast<VoiceHome*> (home) == VoiceHome::heap)
        ::operator delete (home, std::align_val_t{slotAlignment});
    // A voice in an arena leaves its slot to the arena.
}

// The language calls this form when a constructor throws during arena placement; the slot stays
// taken.
void VantorelVoice::operator delete (void*, VoiceArena&) noexcept
{
}

std::size_t VantorelVoice::arenaSlotBytes() noexcept
{
    return roundToSlot (homeBytes + sizeof (VantorelVoice));
}
} // namespace vantorel
