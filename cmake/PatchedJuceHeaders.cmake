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
# window file, the desktop and the caret (below); every other file of the module is read from the
# installed modules.
function(vantorel_use_patched_gui_basics shared_code_target)
    get_target_property(modules juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
    set(module "${modules}/juce_gui_basics")
    set(windowing native/juce_linux_Windowing.cpp)
    set(desktop desktop/juce_Desktop.cpp)
    set(caret keyboard/juce_CaretComponent.cpp)
    set(patchedFiles ${windowing} ${desktop} ${caret})
    foreach(file juce_gui_basics.cpp ${patchedFiles})
        if(NOT EXISTS "${module}/${file}")
            message(FATAL_ERROR "The GUI module's ${module}/${file} is missing")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module}/${file}")
    endforeach()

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
    # The shared-memory copy of a paint stays in the client library's buffer until something
    # flushes it, which at idle is the next frame's check for its completion: that check then
    # finds the paint still in flight and the frame is painted late by the window's timer. Sent at
    # once, the completion is back long before the next frame.
    vantorel_replace_once(text
"                for (auto& i : originalRepaintRegion)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);
"
"                for (auto& i : originalRepaintRegion)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);

                XWindowSystemUtilities::ScopedXLock xLock;
                X11Symbols::getInstance()->xFlush (XWindowSystem::getInstance()->getDisplay());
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
    file(READ "${module}/juce_gui_basics.cpp" moduleText)
    # Names the copies that shadow the installed files: a compiler cache that knows the object by
    # its included files' contents would not notice a shadowing file that appears later.
    string(REPLACE ";" " " shadowing "${patchedFiles}")
    set(moduleText "// Patched here: ${shadowing}\n${moduleText}")

    set(root "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_basics")
    foreach(pair "juce_gui_basics.cpp:moduleText" "${windowing}:windowingText" "${desktop}:desktopText"
                 "${caret}:caretText")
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
    set_source_files_properties("${root}/juce_gui_basics.cpp" PROPERTIES OBJECT_DEPENDS "${patchedFiles}")

    # The installed source stays out of the build; the copy includes the patched window file from
    # beside itself and all else from the installed module.
    set_source_files_properties("${module}/juce_gui_basics.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${shared_code_target} PRIVATE "${root}/juce_gui_basics.cpp")
    set_source_files_properties("${root}/juce_gui_basics.cpp" PROPERTIES INCLUDE_DIRECTORIES "${module}")
    message(STATUS "juce_gui_basics: ${shared_code_target} builds against the patched ${windowing}, ${desktop} and ${caret} in ${root}")
endfunction()
