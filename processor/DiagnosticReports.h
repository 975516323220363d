#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

// What the audio thread has to say in the diagnostic log, as plain data: it fills a report and
// hands it over; a writer thread turns it into the log's JSON line and writes it. The audio
// thread never formats, allocates or takes the log's lock for it.

namespace vantorel
{
struct ClickRecord
{
    std::int64_t atSample = 0;
    float ratio = 0.0f;
    float severity = 0.0f;
    float jerk = 0.0f;
    float floor = 0.0f;
    int voices = 0;
    float before[5] {};
    float sample = 0.0f;
    float after[5] {};
    int afterCount = 0;
};

// The few voice settings a "clicks" report describes.
struct ClickAuditPatch
{
    float unisonVoices = 0.0f, unisonDetune = 0.18f, unisonWidth = 0.5f;
    bool mono = false, legato = false, retrigger = true;
    float filterAttack = 0.02f, filterDecay = 0.3f, filterSustain = 0.5f, filterRelease = 0.3f;
};

struct DropoutReport
{
    int callbacks = 0, overruns = 0, lateArrivals = 0;
    double worstLoad = 0.0, worstGapMs = 0.0, budgetMs = 0.0;
    int blockSize = 0, voices = 0;
};

struct ClickReport
{
    int clicks = 0, windowMs = 0;
    float peak = 0.0f, rms = 0.0f;
    int voices = 0, blockSize = 0;
    double sampleRate = 0.0;
    ClickAuditPatch patch;
    ClickRecord worst[6];
    int worstCount = 0;
};

// A non-finite sample was replaced before it reached the host.
struct NonFiniteReport
{
    std::uint32_t replacedBlocks = 0;
    int blockSize = 0;
    double sampleRate = 0.0;
};

struct DiagnosticReport
{
    enum class Kind : std::uint8_t
    {
        dropouts,
        clicks,
        nonFinite
    };

    Kind kind = Kind::dropouts;
    juce::int64 timeMillis = 0;
    DropoutReport dropouts;
    ClickReport clicks;
    NonFiniteReport nonFinite;
};

// The event name and the "data" object of a report's log record.
const char* reportEvent (DiagnosticReport::Kind kind) noexcept;
juce::var reportData (const DiagnosticReport& report);

// A single-producer, single-consumer queue of reports with its own writer thread. The audio
// thread pushes (lock-free, into preallocated slots; a report that finds the queue full is
// dropped); the writer writes them in the order they were pushed.
class DiagnosticReportQueue : private juce::Thread
{
public:
    static constexpr int capacity = 64;

    DiagnosticReportQueue();
    ~DiagnosticReportQueue() override;

    // Audio thread. Stamps the report with the wall-clock time; false when it was dropped.
    bool push (DiagnosticReport& report) noexcept;

    // Message thread: starts the writer if the log is open and it is not running yet.
    void startWriterIfLogging();

    // Writes every queued report on the calling thread. The one consumer: the writer thread
    // while it runs, else the caller (tests, and the destructor after the writer stops).
    void writePending();

    int pending() const noexcept { return fifo.getNumReady(); }
    int dropped() const noexcept { return droppedReports.load (std::memory_order_relaxed); }

private:
    void run() override;

    juce::AbstractFifo fifo { capacity };
    std::array<DiagnosticReport, capacity> slots;
    std::atomic<int> droppedReports { 0 };
};
} // namespace vantorel
