#pragma once

#include "engine/wavetables/WavetableSignal.h"

#include <juce_core/juce_core.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

// libFuzzer's entry points, which every fuzzer defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace vantorel::fuzz
{
// Points HOME and the XDG folders at a fresh temporary folder, removed again when the run ends
// normally, so a run never reads or writes the user's settings, logs or patch library. Call
// first thing in LLVMFuzzerInitialize.
inline void useTemporaryHome()
{
    static std::string home;
    const char* tmp = std::getenv ("TMPDIR");
    home = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vantorel-fuzz-XXXXXX";

    if (::mkdtemp (home.data()) == nullptr)
        std::abort();

    for (const char* sub : { "/config", "/data", "/Documents" })
        if (::mkdir ((home + sub).c_str(), 0700) != 0)
            std::abort();

    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    ::unsetenv ("VANTOREL_LOG"); // a log line per input would only slow the run down

    std::atexit ([] { juce::File (home).deleteRecursively(); });
}

// Makes a T (a rig holding a processor) that lives until the run ends. libFuzzer ends the run
// with exit(), and the processor's wavetable builder thread must be stopped before static
// objects go. The builder's one lazily made table (the FFT's) is made here, on this thread, so
// the handler that deletes the rig is registered after it and runs before it is destroyed.
template <typename T>
T& keepUntilExit()
{
    std::vector<std::complex<double>> signal (16, std::complex<double> (1.0, 0.0));
    vantorel::fft (signal, -1);

    static T* held = nullptr;
    held = new T();
    std::atexit ([]
                 {
                     delete held;
                     held = nullptr;
                 });
    return *held;
}
} // namespace vantorel::fuzz
