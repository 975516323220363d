#include "state/FileReplacement.h"

namespace vantorel
{
namespace
{
juce::File temporarySiblingOf (const juce::File& target)
{
    const auto name = "." + target.getFileName() + "-" +
                      juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";

    // Built from the folder's path rather than getChildFile, which would read a leading "~"
    // of the name as the home folder.
    return juce::File (juce::File::addTrailingSeparator (target.getParentDirectory().getFullPathName()) +
                       name);
}
} // namespace

bool replaceFileWithBytes (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    // The destructor deletes the temporary file whenever it is still there.
    juce::TemporaryFile temporary (target, temporarySiblingOf (target));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return replaceFileWithBytes (target, utf8, text.getNumBytesAsUTF8());
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
}
} // namespace vantorel
