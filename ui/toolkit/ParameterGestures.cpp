/*
 * Wraps one normalised parameter write in a change gesture, as hosts recording automation expect.
 */
#include "ui/toolkit/ParameterGestures.h"

namespace vantorel
{
void setParameterAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace vantorel
