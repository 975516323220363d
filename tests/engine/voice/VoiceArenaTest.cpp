/*
 * Checks where voices end up in memory. The first test takes raw slots from a VoiceArena, the
 * second builds voices in an arena and on the heap, and the third reads the addresses of voices a
 * synthesiser made in two pools. Positions are compared as distances, so the layout is pinned
 * wherever the memory block lies.
 */
#include "engine/voice/VoiceArena.h"

#include "engine/voice/VantorelSynthesiser.h"
#include "engine/voice/VantorelVoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>

namespace
{
using vantorel::VantorelVoice;
using vantorel::VoiceArena;

TEST (VoiceArena, HandsOutItsSlotsInOrderUntilFull)
{
    VoiceArena arena (1000, 3);
    // The 1000 bytes asked for round up to 1024, so slot 2 starts at base + 2048.
    EXPECT_EQ (arena.slotSize(), 1024u); // whole cache lines
    const auto* base = static_cast<unsigned char*> (arena.memory().data());
    EXPECT_EQ ((std::uintptr_t)base % vantorel::platform::hugePageBytes, 0u);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ (arena.take(), base + 1024 * slot);
    EXPECT_EQ (arena.take(), nullptr);
    EXPECT_EQ (arena.slotsTaken(), 3);
}

TEST (VoiceArena, VoicesLiveInTheArenaOrOnTheHeapAndDeleteServesBoth)
{
    VoiceArena arena (VantorelVoice::arenaSlotBytes(), 2);
    std::unique_ptr<VantorelVoice> first (new (arena) VantorelVoice (nullptr));
    std::unique_ptr<VantorelVoice> second (new (arena) VantorelVoice (nullptr));
    const auto* base = static_cast<unsigned char*> (arena.memory().data());
    const auto* a = reinterpret_cast<unsigned char*> (first.get());
    const auto* b = reinterpret_cast<unsigned char*> (second.get());
    // Strictly above the base: the voice object does not begin at its slot's first byte, so a slot
    // needs more room than the voice alone.
    EXPECT_GT (a, base);
    EXPECT_LT (a, base + arena.slotSize());
    EXPECT_EQ (b - a, (std::ptrdiff_t)arena.slotSize());
    EXPECT_EQ ((std::uintptr_t)a % alignof (VantorelVoice), 0u);

    // Both slots are held by now. A full arena makes placement new throw, where take() returns
    // null.
    EXPECT_THROW (new (arena) VantorelVoice (nullptr), std::bad_alloc);
    // A slot too small for a voice is refused, not overrun.
    VoiceArena small (sizeof (VantorelVoice) / 2, 4);
    EXPECT_THROW (new (small) VantorelVoice (nullptr), std::bad_alloc);

    std::unique_ptr<VantorelVoice> onHeap (new VantorelVoice (nullptr));
    EXPECT_EQ ((std::uintptr_t)onHeap.get() % alignof (VantorelVoice), 0u);
    onHeap.reset();
    first.reset();
    second.reset();
}

TEST (VoiceArena, TheSynthesiserPoolSitsSideBySideOnTheSharedWorkArea)
{
    auto synth = std::make_unique<VantorelSynthesiser>();
    synth->addVoicePool (5, nullptr, nullptr);
    synth->addVoicePool (3, nullptr, nullptr);
    ASSERT_EQ (synth->getNumVoices(), 8);
    for (int v = 0; v < 8; ++v)
    {
        auto* voice = dynamic_cast<VantorelVoice*> (synth->getVoice (v));
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->getWorkArea(), synth->getSharedWorkArea());
        // Voice 5 opens the second pool, so its distance from voice 4 is left unchecked; voices 0
        // to 4 and 5 to 7 are each evenly spaced.
        if (v > 0 && v != 5)
        {
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (voice)
                           - reinterpret_cast<std::uintptr_t> (synth->getVoice (v - 1)),
                       VantorelVoice::arenaSlotBytes());
        }
    }
    EXPECT_EQ ((std::uintptr_t)synth->getSharedWorkArea() % vantorel::platform::hugePageBytes, 0u);

    // A voice removed early leaves its slot; the rest go with the synthesiser.
    synth->removeVoice (2);
    EXPECT_EQ (synth->getNumVoices(), 7);
    synth.reset();
}
} // namespace
