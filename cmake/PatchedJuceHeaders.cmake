# Debian's JUCE 7.0.5 VST3 wrapper copies each input bus's channel map (a std::vector<int>) by
# value on every process call (ClientBufferMapperData::setUpInputChannels), so a plug-in with any
# input bus, enabled or not, allocates and frees on the audio thread. The wrapper alone compiles
# against a copy of that one header in which the copy is a reference; the installed modules are
# left as they are. The copy is made at configure time and the configure stops if the line is not
# found exactly once, so a JUCE update cannot silently drop the change.
function(vantorel_use_patched_vst3_common wrapper_target)
    get_target_property(modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set(relative juce_audio_processors/format_types/juce_VST3Common.h)
    set(original "${modules}/${relative}")
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "The VST3 wrapper's header ${original} is missing")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    file(READ "${original}" text)
    set(copying "const auto mapping = map[busIndex];")
    set(referring "const auto& mapping = map[busIndex];")

    string(REPLACE "${copying}" "" without "${text}")
    string(LENGTH "${text}" textLength)
    string(LENGTH "${without}" withoutLength)
    string(LENGTH "${copying}" patternLength)
    math(EXPR occurrences "(${textLength} - ${withoutLength}) / ${patternLength}")

    if(occurrences EQUAL 0)
        string(FIND "${text}" "${referring}" alreadyFixed)
        if(alreadyFixed EQUAL -1)
            message(FATAL_ERROR "${original}: the input-bus channel map copy "
                                "'${copying}' was not found; check how this JUCE version maps input "
                                "buses before building the VST3 (it must not allocate per process call)")
        endif()
        message(STATUS "${relative}: the input-bus channel map is already taken by reference")
        return()
    endif()
    if(NOT occurrences EQUAL 1)
        message(FATAL_ERROR "${original}: '${copying}' occurs ${occurrences} times, expected once")
    endif()

    string(REPLACE "${copying}" "${referring}" patched "${text}")
    set(root "${CMAKE_BINARY_DIR}/juce-patched")
    set(current "")
    if(EXISTS "${root}/${relative}")
        file(READ "${root}/${relative}" current)
    endif()
    # Rewritten only when it changes, so a reconfigure does not rebuild the wrapper.
    if(NOT current STREQUAL patched)
        file(WRITE "${root}/${relative}" "${patched}")
    endif()
    # Ahead of the module path, so the wrapper's <juce_audio_processors/format_types/...> include
    # finds the copy.
    target_include_directories(${wrapper_target} BEFORE PRIVATE "${root}")
    message(STATUS "${relative}: the VST3 wrapper builds against ${root}/${relative}")
endfunction()

# Replaces `from` with `to` in the variable named by text_var; stops the configure unless `from`
# occurs exactly once, so a JUCE update cannot silently drop a change.
function(vantorel_replace_once text_var from to what)
    string(REPLACE "${from}" "" without "${${text_var}}")
    string(LENGTH "${${text_var}}" textLength)
    string(LENGTH "${without}" withoutLength)
    string(LENGTH "${from}" patternLength)
    math(EXPR occurrences "(${textLength} - ${withoutLength}) / ${patternLength}")
    if(NOT occurrences EQUAL 1)
        message(FATAL_ERROR "${what}: the text to patch occurs ${occurrences} times, expected once:\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" patched "${${text_var}}")
    set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()

# Stops the configure when a module file to be patched is missing, and reconfigures when one
# changes. what names the module in the message.
function(vantorel_require_module_files module what)
    foreach(file ${ARGN})
        if(NOT EXISTS "${module}/${file}")
            message(FATAL_ERROR "The ${what} module's ${module}/${file} is missing")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module}/${file}")
    endforeach()
endfunction()

# Compiles a module from a copy of its one source file, placed beside the patched copies of some of
# its files; every other file of the module is read from the installed modules. Each argument after
# the module's folder is "relative/file:variable", the variable holding that file's patched text.
function(vantorel_build_module_from_copies shared_code_target name module)
    set(patchedFiles "")
    foreach(pair ${ARGN})
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 file)
        list(APPEND patchedFiles ${file})
    endforeach()

    file(READ "${module}/${name}.cpp" moduleText)
    # Names the copies that shadow the installed files: a compiler cache that knows the object by
    # its included files' contents would not notice a shadowing file that appears later.
    string(REPLACE ";" " " shadowing "${patchedFiles}")
    set(moduleText "// Patched here: ${shadowing}\n${moduleText}")

    set(root "${CMAKE_BINARY_DIR}/juce-patched/${name}")
    foreach(pair "${name}.cpp:moduleText" ${ARGN})
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 file)
        list(GET pair 1 variable)
        set(current "")
        if(EXISTS "${root}/${file}")
            file(READ "${root}/${file}" current)
        endif()
        # Rewritten only when it changes, so a reconfigure does not rebuild the module.
        if(NOT current STREQUAL "${${variable}}")
            file(WRITE "${root}/${file}" "${${variable}}")
        endif()
    endforeach()
    # The build's dependency scan may have recorded the installed files for the relative includes.
    list(TRANSFORM patchedFiles PREPEND "${root}/")
    set_source_files_properties("${root}/${name}.cpp" PROPERTIES OBJECT_DEPENDS "${patchedFiles}")

    # The installed source stays out of the build; the copy includes the patched files from beside
    # itself and all else from the installed module.
    set_source_files_properties("${module}/${name}.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${shared_code_target} PRIVATE "${root}/${name}.cpp")
    set_source_files_properties("${root}/${name}.cpp" PROPERTIES INCLUDE_DIRECTORIES "${module}")
    message(STATUS "${name}: ${shared_code_target} builds against the patched ${shadowing} in ${root}")
endfunction()

# Debian's JUCE 7.0.5 drives each Linux window's painting from a "vertical blank" timer that runs
# for the window's whole life, at the display's rate or 100 Hz when the display names none (so on
# any virtual display), whether or not anything needs painting: an idle window wakes the program
# a hundred times a second. The patched window stops that timer on a tick with nothing to paint
# and no paint in flight, starts it again on the next repaint request, and stops it too when its
# owner paints the pending regions itself (performAnyPendingRepaintsNow, which first takes in the
# completions of earlier paints: the editor's frame clock paints each frame in the same wake as
# its frame callbacks; a caller that may leave input queued by that must hand the input on).
# Listeners of the vertical blank are called only while the timer runs, i.e. while something is
# being painted.
# The GUI module compiles from a copy of its one source file next to patched copies of the Linux
# window file, the X window system, the desktop and the caret (below); every other file of the
# module is read from the installed modules.
function(vantorel_use_patched_gui_basics shared_code_target)
    get_target_property(modules juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
    set(module "${modules}/juce_gui_basics")
    set(windowing native/juce_linux_Windowing.cpp)
    set(desktop desktop/juce_Desktop.cpp)
    set(caret keyboard/juce_CaretComponent.cpp)
    set(xwindows native/x11/juce_linux_XWindowSystem.cpp)
    set(patchedFiles ${windowing} ${desktop} ${caret} ${xwindows})
    vantorel_require_module_files("${module}" GUI juce_gui_basics.cpp ${patchedFiles})

    file(READ "${module}/${windowing}" text)
    set(what "${module}/${windowing}")
    vantorel_replace_once(text
"        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }
"
"        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }

        bool hasRegions() const  { return ! regionsNeedingRepaint.isEmpty(); }

        bool hasWork() const
        {
            return hasRegions() || XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) > 0;
        }
" "${what}")
    vantorel_replace_once(text
"        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }
"
"        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        if (! vBlankManager.isTimerRunning())
            updateVBlankTimer();
    }
" "${what}")
    vantorel_replace_once(text
"        if (repainter != nullptr)
            repainter->performAnyPendingRepaintsNow();
    }
"
"        if (repainter != nullptr)
        {
            // Completions of earlier paints may sit in the client library's queue already.
            XWindowSystem::getInstance()->processPendingPaintsForWindow (windowH);
            repainter->performAnyPendingRepaintsNow();

            if (! repainter->hasRegions())
                vBlankManager.stopTimer();
        }
    }
" "${what}")
    vantorel_replace_once(text
"        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }
"
"        if (repainter != nullptr)
        {
            // A tick that finds nothing to paint and no paint in flight has read nothing off the
            // connection either; the timer waits for the next repaint request.
            if (! repainter->hasWork())
            {
                vBlankManager.stopTimer();
                return;
            }

            repainter->dispatchDeferredRepaints();
        }
    }
" "${what}")

    # A paint's requests were left in the client library's buffer, to reach the display server
    # with the next request that flushes it: the next frame's check for finished paints. So each
    # frame showed a frame late, and that check found the paint before it still unfinished, which
    # left the frame to the window's own timer 10 ms later, a wake of its own. Sent at once, a
    # frame's paint is finished before the next frame.
    vantorel_replace_once(text
"                for (auto& i : originalRepaintRegion)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);
            }
"
"                for (auto& i : originalRepaintRegion)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);

                XWindowSystemUtilities::ScopedXLock xLock;
                X11Symbols::getInstance()->xFlush (XWindowSystem::getInstance()->getDisplay());
            }
" "${what}")

    set(windowingText "${text}")

    # Any global mouse listener (every text field has one, to see clicks outside it) has the
    # desktop ask the display server for the pointer ten times a second, and once more on every
    # mouse event, only to send moves of the pointer outside the program's windows to those
    # listeners. None here uses such moves: the text fields, the value entries, the node readout,
    # the framework's pop-up menus and viewports take button events or drags, which the windows
    # deliver, and the tooltip window watches the editor's own events. The patched desktop polls
    # only while the pointer is over a component that a modal one blocks, as before.
    file(READ "${module}/${desktop}" text)
    vantorel_replace_once(text
"void Desktop::resetTimer()
{
    if (mouseListeners.size() == 0)
        stopTimer();
    else
        startTimer (100);

    lastFakeMouseMove = getMousePositionFloat();
}
"
"void Desktop::resetTimer()
{
    stopTimer();
}
" "${module}/${desktop}")
    set(desktopText "${text}")

    # A text field's caret blinks on a timer from its first placing for the field's whole life,
    # focused or not, shown or not. The patched caret stops blinking while it is not to be shown;
    # the field places it again when it takes the focus, which starts the blinking again.
    file(READ "${module}/${caret}" text)
    vantorel_replace_once(text
"void CaretComponent::timerCallback()
{
    setVisible (shouldBeShown() && ! isVisible());
}
"
"void CaretComponent::timerCallback()
{
    if (! shouldBeShown())
    {
        setVisible (false);
        stopTimer();
        return;
    }

    setVisible (! isVisible());
}
" "${module}/${caret}")
    set(caretText "${text}")

    # Every paint went through shared memory, whose completion event the display server sends
    # back once it has read the pixels: a wake of the program for each frame, after the frame's
    # own. A small region (a moving line, a meter) goes in the request itself, which needs no
    # completion; the next paint may write the image at once, the server having copied the pixels.
    file(READ "${module}/${xwindows}" text)
    set(what "${module}/${xwindows}")
    vantorel_replace_once(text
"       #if JUCE_USE_XSHM
        if (isUsingXShm())
            XWindowSystem::getInstance()->addPendingPaintForWindow (window);
       #endif
"
"       #if JUCE_USE_XSHM
        const auto viaSharedMemory = isUsingXShm() && (size_t) dw * dh > 128 * 128;

        if (viaSharedMemory)
            XWindowSystem::getInstance()->addPendingPaintForWindow (window);
       #endif
" "${what}")
    vantorel_replace_once(text
"       #if JUCE_USE_XSHM
        if (isUsingXShm())
            X11Symbols::getInstance()->xShmPutImage ("
"       #if JUCE_USE_XSHM
        if (viaSharedMemory)
            X11Symbols::getInstance()->xShmPutImage (" "${what}")
    set(xwindowsText "${text}")

    vantorel_build_module_from_copies(${shared_code_target} juce_gui_basics "${module}"
        "${windowing}:windowingText" "${desktop}:desktopText" "${caret}:caretText"
        "${xwindows}:xwindowsText")
endfunction()

# Debian's JUCE 7.0.5 runs every juce::Timer from a "JUCE Timer" thread: it sleeps until the soonest
# timer falls due, posts a message to the message thread, waits for that message to be taken, and
# is woken again by each timer the message thread calls. An idle editor whose frame clock, window
# paint timer and two 20 Hz polls run takes some 360 wakes a second of that thread on top of the
# message thread's own. On Linux the patched timers are called on the message thread itself, by a
# timer descriptor the message loop waits on beside the display connection and the message queue:
# a tick is one wake of one thread. The queue, its order and its counting of elapsed time are
# JUCE's own; a timer started on another thread re-arms the descriptor, which is thread-safe. The
# descriptor is registered with the Linux event loop, so a plug-in's host run loop (or its own
# message thread) waits on it like on the message queue. Should the kernel refuse a timer
# descriptor, the thread runs as before.
function(vantorel_use_patched_events shared_code_target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()
    get_target_property(modules juce::juce_events INTERFACE_JUCE_MODULE_PATH)
    set(module "${modules}/juce_events")
    set(timer timers/juce_Timer.cpp)
    vantorel_require_module_files("${module}" events juce_events.cpp ${timer})

    file(READ "${module}/${timer}" text)
    set(what "${module}/${timer}")
    vantorel_replace_once(text
"namespace juce
{

class Timer::TimerThread  : private Thread,"
"#include <sys/timerfd.h>

namespace juce
{

class Timer::TimerThread  : private Thread," "${what}")
    # Timers that fall due within a little of each other share one wake: a pass also calls each
    # timer due within an eighth of its period, at most 4 ms, so a 20 Hz poll started at any
    # moment soon falls in step with the frames (48 ms = 3 frames of 16 ms).
    vantorel_replace_once(text
"            if (first.countdownMs > 0)
                break;
"
"            if (first.countdownMs > jmin (4, first.timer->timerPeriodMs / 8))
                break;
" "${what}")
    vantorel_replace_once(text
"    ~TimerThread() override
    {
        cancelPendingUpdate();
"
"    ~TimerThread() override
    {
        cancelPendingUpdate();
        detachFromEventLoop();
" "${what}")
    vantorel_replace_once(text
"    void handleAsyncUpdate() override
    {
        startThread (Priority::high);
    }
"
"    void handleAsyncUpdate() override
    {
        // On the message thread, where the event loop exists; once, however often it is asked.
        if (timerFd >= 0 || isThreadRunning())
            return;

        const auto fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

        if (fd < 0)
        {
            startThread (Priority::high);
            return;
        }

        {
            // Other threads read it when they start a timer.
            const LockType::ScopedLockType sl (lock);
            timerFd = fd;
            lastTime = Time::getMillisecondCounter();
        }

        LinuxEventLoop::registerFdCallback (fd, [this] (int) { timerFdFired(); });
        notify();
    }

    // Hides Thread::notify for the queue's own calls (a timer added, reset or called): with the
    // descriptor, the change re-arms it for the soonest timer.
    void notify()
    {
        if (timerFd < 0)
        {
            Thread::notify();
            return;
        }

        const LockType::ScopedLockType sl (lock);
        const auto untilFirst = getTimeUntilFirstTimer (takeElapsedMs());

        itimerspec when {};
        if (! timers.empty())
        {
            // Zero would disarm: a timer already due fires at once.
            const auto ms = jmax (0, untilFirst);
            when.it_value.tv_sec = ms / 1000;
            when.it_value.tv_nsec = ms > 0 ? (long) (ms % 1000) * 1000000 : 1;
        }

        timerfd_settime (timerFd, 0, &when, nullptr);
    }

    // The elapsed time since the last count, as the thread's loop measured it.
    int takeElapsedMs()
    {
        const auto now = Time::getMillisecondCounter();
        const auto elapsed = (int) (now >= lastTime ? (now - lastTime)
                                                    : (std::numeric_limits<uint32>::max() - (lastTime - now)));
        lastTime = now;
        return elapsed;
    }

    void timerFdFired()
    {
        uint64_t expirations = 0;
        [[maybe_unused]] auto numBytes = ::read (timerFd, &expirations, sizeof (expirations));

        // A timer callback that runs a modal loop gets here again from inside it, like the
        // thread's message posted again after 300 ms; the queue is walked afresh each time.
        notify(); // counts the time elapsed, so that the timers now due are at or below zero
        callTimers();
        notify();
    }

    void detachFromEventLoop()
    {
        if (timerFd < 0)
            return;

        LinuxEventLoop::unregisterFdCallback (timerFd);
        const LockType::ScopedLockType sl (lock);
        ::close (std::exchange (timerFd, -1));
    }

    int timerFd = -1;
    uint32 lastTime = 0;
" "${what}")
    set(timerText "${text}")
    vantorel_build_module_from_copies(${shared_code_target} juce_events "${module}" "${timer}:timerText")
endfunction()
