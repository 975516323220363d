#include "standalone/VantorelStandaloneApp.h"

// JUCE's standalone client declares this and runs its own main with it when the program
// brings its own application class.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return vantorel::createApplication();
}
