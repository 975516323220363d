/*
 * Keeps a store of wavetables that are built on demand, published through atomic pointers and
 * dropped after disuse. A reader that finds no table raises a request flag; a client's builder
 * pass picks the flag up, renders and band-limits the frames into the bank's storage, fills its
 * record and publishes the pointer last. Eviction reverses this: it clears the pointer, moves the
 * storage to a retired list and frees it on a later pass. Each bank has its own build lock, while
 * the client list and the retired list have separate ones; eviction takes retiredLock inside a
 * bank's lock, so nothing may nest them the other way.
 */
#include "engine/wavetables/WavetableBank.h"

#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableSignal.h"
#include "platform/TimerSlack.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <new>

namespace vantorel
{
namespace
{
// A steady clock, so that changing the system time can neither age a bank early nor keep it alive.
std::int64_t steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float* samplesOf (const platform::HugePageBlock& storage) noexcept
{
    return static_cast<float*> (storage.data());
}

// True for banks 69 to 72 by index and for formant banks by id; the result ends up in the record's
// interpolateFrames.
bool usesFrameCrossfade (int bank) noexcept
{
    return bank >= firstPartialSeriesBank || isFormantBank (wavetableCatalogue[bank].id);
}
} // namespace

//==============================================================================
WavetableBank::Client::Client (WavetableBank& owner, const std::atomic<int>* indices, bool startThread) noexcept
    : bank (&owner), waveIndices (indices)
{
    try
    {
        // Registered before the thread starts, so a failed thread start still leaves the client's
        // wave indices visible to eviction passes.
        owner.addClient (this);

        if (startThread)
            builder = std::thread ([this] { run(); });
    }
    catch (...)
    {
        // No thread: requests are serviced by other clients' threads or by servicePass,
        // and offline renders build through getOrBuild. Nothing may throw out of a
        // processor's constructor.
    }
}

WavetableBank::Client::~Client()
{
    stopAndJoin();

    // Null when the store was destroyed first: its destructor clears this pointer, and the client
    // must then not touch the store's list.
    if (auto* owner = bank.exchange (nullptr))
        owner->removeClient (this);
}

void WavetableBank::Client::stopAndJoin()
{
    {
        // The flag is set under wakeLock so that it cannot change between the builder's check of
        // it and its going to sleep, which would lose the notification.
        const std::lock_guard<std::mutex> guard (wakeLock);
        stop = true;
    }
    wake.notify_all();

    // Not joinable when no thread started or an earlier call already joined it, so a second call
    // is harmless. A thread that joined itself would deadlock, hence the id check.
    if (builder.joinable() && builder.get_id() != std::this_thread::get_id())
        builder.join();
}

void WavetableBank::Client::servicePass()
{
    auto* owner = bank.load();
    if (owner == nullptr)
        return;

    // A relaxed load is enough because a raise missed here is seen on the next pass.
    if (owner->anyRequested.load (std::memory_order_relaxed))
        owner->serviceRequests();

    // fetch_add returns the old count, so passes 50, 100, 150 and so on evict. Each client counts
    // its own passes.
    if ((passes.fetch_add (1) + 1) % passesPerEviction == 0)
        owner->evictUnused();
}

void WavetableBank::Client::run()
{
    // Linux keeps at most 15 characters of a thread name and drops a longer one whole.
    juce::Thread::setCurrentThreadName ("Vantorel tables");
    platform::setThreadTimerSlack (std::chrono::milliseconds (passSlackMs));

    while (! stop.load())
    {
        // An exception leaving the thread's function would terminate the process.
        try
        {
            servicePass();
        }
        catch (...)
        {
            // A failed pass (out of memory) is retried on the next one.
        }

        std::unique_lock<std::mutex> guard (wakeLock);
        // The predicate ends the sleep early on stop and sends a spurious wake back to sleep for
        // the rest of the interval.
        wake.wait_for (guard, std::chrono::milliseconds (passIntervalMs), [this] { return stop.load(); });
    }
}

//==============================================================================
WavetableBank::WavetableBank (Clock c) : clock (c ? std::move (c) : Clock (steadyClockMs))
{
}

WavetableBank::~WavetableBank()
{
    // Clients should have detached already; stop any that did not, outside the list lock
    // because their threads take it during eviction.
    std::vector<Client*> remaining;
    {
        const std::lock_guard<std::mutex> guard (clientsLock);
        remaining.swap (clients);
    }

    for (auto* client : remaining)
    {
        client->stopAndJoin();
        // Cleared after the join, since the client's thread loads this pointer on each pass; the
        // client's own destructor then skips unregistering.
        client->bank = nullptr;
    }
}

WavetableBank& WavetableBank::instance()
{
    static WavetableBank bank;
    return bank;
}

int WavetableBank::clampBankIndex (int bank) noexcept
{
    return std::clamp (bank, 0, numWavetables - 1);
}

std::int64_t WavetableBank::nowMs() const
{
    return clock();
}

void WavetableBank::request (int bank) noexcept
{
    // The bank's flag goes up before the summary flag. The release store pairs with the exchange
    // in serviceRequests, so a pass that sees the summary flag also sees this one.
    requested[clampBankIndex (bank)].store (true, std::memory_order_relaxed);
    anyRequested.store (true, std::memory_order_release);
}

const Wavetable* WavetableBank::find (int bank) noexcept
{
    bank = clampBankIndex (bank);
    // Acquire pairs with the release store at the end of build, so a non-null pointer comes with a
    // filled record and samples.
    const auto* result = built[bank].load (std::memory_order_acquire);
    if (result == nullptr)
    {
        requested[bank].store (true, std::memory_order_relaxed);
        anyRequested.store (true, std::memory_order_release);
    }
    return result;
}

const Wavetable* WavetableBank::getOrBuild (int bank)
{
    bank = clampBankIndex (bank);
    // Stamped here because build returns early for a finished table without stamping it.
    lastUseMs[bank].store (nowMs(), std::memory_order_relaxed);
    return build (bank);
}

const Wavetable* WavetableBank::build (int bank)
{
    bank = clampBankIndex (bank);

    if (const auto* done = built[bank].load (std::memory_order_acquire))
        return done;

    // One lock per bank lets different banks build in parallel. A second caller for the same bank
    // waits here, then finds the table in the repeated check below.
    const std::lock_guard<std::mutex> guard (locks[bank]);

    if (const auto* done = built[bank].load (std::memory_order_acquire))
        return done;

    // Requests reach build without passing through getOrBuild. With an old stamp, or the initial
    // 0, the next eviction pass could drop the new table at once.
    lastUseMs[bank].store (nowMs(), std::memory_order_relaxed);

    const auto& entry = wavetableCatalogue[bank];
    const int frames = entry.frameCount;

    try
    {
        const auto layout = computeLevelLayout (frames);
        {
            auto rendered = renderBankFrames (entry.id, frames);
            if ((std::int64_t) rendered.size() != (std::int64_t) frames * wavetableFrameSize)
                return nullptr;

            // For 256 frames this is 256 * 14548 = 3724288 floats, about 14.9 MB.
            storage[bank] = platform::HugePageBlock ((std::size_t) layout.totalSamples * sizeof (float));

            std::vector<std::complex<double>> scratch;
            for (int k = 0; k < frames; ++k)
                bandLimitFrame (rendered.data() + (std::size_t) k * (std::size_t) wavetableFrameSize,
                                samplesOf (storage[bank]), layout, k, scratch);
        }

        auto& t = table[bank];
        t.frames = frames;
        t.samples = samplesOf (storage[bank]);
        std::copy (std::begin (layout.levelOffset), std::end (layout.levelOffset), std::begin (t.levelOffset));
        t.interpolateFrames = usesFrameCrossfade (bank);
    }
    catch (const std::bad_alloc&)
    {
        // Gives back a partly filled block; the pointer is still null, so no reader has been
        // handed it.
        storage[bank] = {};
        return nullptr;
    }

    // Published last: from here on find may hand the record to other threads.
    built[bank].store (&table[bank], std::memory_order_release);
    builds.fetch_add (1);
    return &table[bank];
}

void WavetableBank::serviceRequests()
{
    // Cleared first, and by an exchange so that it is not ordered after the reads below: a
    // request raised during this pass, behind the scan, leaves the flag up for the next pass.
    anyRequested.exchange (false, std::memory_order_acq_rel);

    for (int i = 0; i < numWavetables; ++i)
        if (requested[i].exchange (false))
            build (i);
}

void WavetableBank::evictUnused()
{
    const auto t = nowMs();

    {
        // Holding the list lock keeps each client registered while its indices are read, because
        // its destructor must take the same lock to leave. The stamps keep selected banks from
        // ageing.
        const std::lock_guard<std::mutex> guard (clientsLock);
        for (const auto* client : clients)
            if (client->waveIndices != nullptr)
                for (int k = 0; k < 3; ++k)
                    lastUseMs[clampBankIndex (client->waveIndices[k].load (std::memory_order_relaxed))].store (
                        t, std::memory_order_relaxed);
    }

    for (int i = 0; i < numWavetables; ++i)
    {
        // A bank last stamped at 4000 ms is kept at 13999 and becomes evictable at 14000.
        if (built[i].load (std::memory_order_acquire) == nullptr
            || t - lastUseMs[i].load (std::memory_order_relaxed) < evictAfterMs)
            continue;

        // Keeps a build of this bank out while its storage is moved. The pointer is checked again
        // because another client's pass may have evicted the bank meanwhile.
        const std::lock_guard<std::mutex> guard (locks[i]);
        if (built[i].load (std::memory_order_acquire) == nullptr)
            continue;

        // Only the pointer is cleared: the record and the samples stay readable until the
        // retired storage is freed.
        built[i].store (nullptr, std::memory_order_release);

        const std::lock_guard<std::mutex> retiredGuard (retiredLock);
        retired.push_back ({ std::move (storage[i]), t });
        storage[i] = {};
    }

    std::vector<RetiredTable> expired;
    {
        const std::lock_guard<std::mutex> guard (retiredLock);
        // Tables still in their grace period move to the front. One retired at 14000 ms stays
        // through 15999 and expires at 16000; those retired in this pass have age 0 and stay.
        auto keep = std::stable_partition (retired.begin(), retired.end(),
                                           [t] (const RetiredTable& r) { return t - r.retiredAtMs < freeAfterMs; });
        std::move (keep, retired.end(), std::back_inserter (expired));
        retired.erase (keep, retired.end());
    }
    // expired is freed here, outside the lock.
}

std::unique_ptr<WavetableBank::Client> WavetableBank::attachClient (const std::atomic<int>* waveIndices) noexcept
{
    try
    {
        return std::make_unique<Client> (*this, waveIndices);
    }
    catch (...)
    {
        return {};
    }
}

void WavetableBank::detachClient (std::unique_ptr<Client> client)
{
    client.reset();
}

void WavetableBank::addClient (Client* client)
{
    const std::lock_guard<std::mutex> guard (clientsLock);
    clients.push_back (client);
}

void WavetableBank::removeClient (Client* client)
{
    const std::lock_guard<std::mutex> guard (clientsLock);
    // Does nothing when the client is not in the list.
    clients.erase (std::remove (clients.begin(), clients.end(), client), clients.end());
}

const char* const* WavetableBank::bankIds() noexcept
{
    // Collected once on first use; the static array keeps the returned pointer valid after the
    // call.
    static const auto ids = []
    {
        std::array<const char*, numWavetables> a {};
        for (int i = 0; i < numWavetables; ++i)
            a[(std::size_t) i] = wavetableCatalogue[i].id;
        return a;
    }();
    return ids.data();
}

const char* const* WavetableBank::bankDisplayNames() noexcept
{
    static const auto names = []
    {
        std::array<const char*, numWavetables> a {};
        for (int i = 0; i < numWavetables; ++i)
            a[(std::size_t) i] = wavetableCatalogue[i].displayName;
        return a;
    }();
    return names.data();
}

int WavetableBank::frameCount (int bank) noexcept
{
    return wavetableCatalogue[clampBankIndex (bank)].frameCount;
}

bool WavetableBank::isBuilt (int bank) const noexcept
{
    return built[clampBankIndex (bank)].load (std::memory_order_acquire) != nullptr;
}

bool WavetableBank::isRequested (int bank) const noexcept
{
    return requested[clampBankIndex (bank)].load (std::memory_order_relaxed);
}

std::size_t WavetableBank::storageSamples (int bank)
{
    bank = clampBankIndex (bank);
    // Build and eviction replace the block under this lock, so the call can wait for a whole
    // build.
    const std::lock_guard<std::mutex> guard (locks[bank]);
    return storage[bank].size() / sizeof (float);
}

std::size_t WavetableBank::retiredCount()
{
    const std::lock_guard<std::mutex> guard (retiredLock);
    return retired.size();
}

std::size_t WavetableBank::clientCount()
{
    const std::lock_guard<std::mutex> guard (clientsLock);
    return clients.size();
}
} // namespace vantorel
