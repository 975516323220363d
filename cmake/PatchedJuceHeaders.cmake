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
