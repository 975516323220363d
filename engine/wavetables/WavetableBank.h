#pragma once

#include "engine/wavetables/Wavetable.h"
#include "engine/wavetables/WavetableCatalogue.h"

#include "platform/HugePageBlock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorel
{
// The process-wide store of the 73 built-in wavetables. A bank is built from its generator the
// first time someone asks for it, kept while any processor plays it, and evicted once nobody
// has used it for 10 s; its storage is freed 2 s after eviction so that a reader holding the
// old pointer still reads valid samples.
//
// Audio-thread path: find and request only touch atomics; they never lock, allocate or build.
class WavetableBank
{
public:
    using Clock = std::function<std::int64_t()>; // milliseconds of a monotonic clock

    static constexpr std::int64_t evictAfterMs = 10000;
    static constexpr std::int64_t freeAfterMs = 2000;
    static constexpr int passesPerEviction = 50;
    static constexpr int passIntervalMs = 5;
    // How late the kernel may end a pass's sleep, so the builder's wakes can share the
    // process's other timer interrupts: a pass comes every 5 to 8 ms plus its work.
    static constexpr int passSlackMs = 3;

    // One per processor. Registers with the bank and runs a builder thread that services
    // requests about every 5 ms and evicts unused banks on every 50th pass. Can be held as a
    // member (declared after the wave indices it watches) or through attachClient's unique_ptr.
    class Client
    {
    public:
        // waveIndices: the three oscillators' bank indices, read by eviction passes; may be null.
        // When the thread cannot be started (or startThread is false) the client stays
        // registered, so its selected banks are kept, and servicePass builds on demand.
        Client (WavetableBank& bank, const std::atomic<int>* waveIndices, bool startThread = true) noexcept;

        // Stops and joins the builder thread (a build in progress finishes first), then
        // unregisters.
        ~Client();

        Client (const Client&) = delete;
        Client& operator= (const Client&) = delete;

        bool hasBuilderThread() const noexcept { return builder.joinable(); }

        // One builder pass: services the request flags and, on every 50th pass, evicts.
        // The builder thread calls it; without a thread the owner calls it from a
        // non-real-time thread.
        void servicePass();

    private:
        friend class WavetableBank;

        void run();
        void stopAndJoin();

        std::atomic<WavetableBank*> bank;
        const std::atomic<int>* const waveIndices;
        std::atomic<bool> stop { false };
        std::atomic<int> passes { 0 };
        std::mutex wakeLock;
        std::condition_variable wake;
        std::thread builder;
    };

    // A bank with its own clock, for tests; the process uses instance().
    explicit WavetableBank (Clock clock = {});
    ~WavetableBank();

    WavetableBank (const WavetableBank&) = delete;
    WavetableBank& operator= (const WavetableBank&) = delete;

    static WavetableBank& instance();

    static int clampBankIndex (int bank) noexcept;

    // Raises the bank's request flag (and the flag that says some bank is requested).
    // Real-time safe.
    void request (int bank) noexcept;

    // The built table, or null (and the bank is requested). Real-time safe; does not count as
    // a use, since the banks the processors select are stamped by the eviction passes.
    const Wavetable* find (int bank) noexcept;

    // Stamps the bank's last use and returns it, building it on the calling thread if needed.
    // Null only when the build ran out of memory.
    const Wavetable* getOrBuild (int bank);

    // getOrBuild for each of the oscillators' current wave indices.
    void buildAll (const std::atomic<int> (&waveIndices)[3])
    {
        for (const auto& index : waveIndices)
            getOrBuild (index.load (std::memory_order_relaxed));
    }

    // Builds the bank under its lock unless it is built; null only when memory ran out.
    const Wavetable* build (int bank);

    // One pass over the request flags, building each requested bank.
    void serviceRequests();
    void evictUnused();

    // Never throws, as it runs inside a processor's constructor: null only when the client
    // itself cannot be allocated; a client whose thread failed to start has no builder thread.
    std::unique_ptr<Client> attachClient (const std::atomic<int>* waveIndices) noexcept;
    void detachClient (std::unique_ptr<Client> client);

    static const char* const* bankIds() noexcept;          // 73 entries in bank order
    static const char* const* bankDisplayNames() noexcept; // 73 entries in bank order
    static int frameCount (int bank) noexcept;

    std::int64_t nowMs() const;

    // For diagnostics and tests.
    bool isBuilt (int bank) const noexcept;
    bool isRequested (int bank) const noexcept;
    std::uint64_t buildsCompleted() const noexcept { return builds.load(); }
    std::size_t storageSamples (int bank);
    std::size_t retiredCount();
    std::size_t clientCount();

private:
    struct RetiredTable
    {
        platform::HugePageBlock storage;
        std::int64_t retiredAtMs = 0;
    };

    void addClient (Client* client);
    void removeClient (Client* client);

    Clock clock;

    // On huge pages: a bank is megabytes, and a voice's reads land all over its levels.
    platform::HugePageBlock storage[numWavetables];
    Wavetable table[numWavetables];
    std::atomic<const Wavetable*> built[numWavetables] {};
    std::atomic<bool> requested[numWavetables] {};
    // Raised after any of `requested`, cleared before a pass reads them: a builder pass with
    // nothing to do reads only this.
    std::atomic<bool> anyRequested { false };
    std::mutex locks[numWavetables];
    std::atomic<std::int64_t> lastUseMs[numWavetables] {};

    std::mutex clientsLock;
    std::vector<Client*> clients;

    std::mutex retiredLock;
    std::vector<RetiredTable> retired;

    std::atomic<std::uint64_t> builds { 0 };
};
} // namespace vantorel
