/*
 * Saves the whole patch as one XML document and restores it, from either the host's binary block
 * or plain patch text. Writing starts from a copy of the parameter tree, drops what loading can
 * fill in again, and appends macros, sequence, modulation matrix and waves as their own elements.
 * Reading goes the other way: it parses and repairs the document first, then changes the live
 * stores in one callback, so a rejected document leaves the current patch alone. The two halves
 * depend on each other, because a parameter absent from a document means its default. The stores
 * are reached through the callbacks and references in the parts, and the default and effect-owner
 * tables are shared between calls.
 */
#include "state/StateDocument.h"

#include "engine/core/FxCatalogue.h"
#include "engine/modulation/Pattern.h"
#include "engine/wavetables/WavetableBank.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "platform/DiagnosticLog.h"
#include "state/BoundedJson.h"
#include "state/BoundedXml.h"
#include "state/ChoiceLists.h"
#include "state/ModRoutesState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

namespace vantorel
{
namespace
{
constexpr int numMacros = 8;
constexpr int numOscillators = 3;
constexpr juce::uint32 xmlContainerMagic = 0x21324356; // the framework's copyXmlToBinary header

const juce::Identifier paramTag ("PARAM");
const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");
const juce::Identifier choiceKey ("choice");
const juce::Identifier patchGraphKey ("patchGraph");

using DefaultTable = std::map<juce::String, double>;

// A processor's parameters and their defaults are fixed once it is built, and every state
// saved or loaded reads them, so the table of the processor last seen is kept. The same
// processor with the same first and last parameter objects and count holds the same table.
std::shared_ptr<const DefaultTable> defaultValues (juce::AudioProcessor& processor)
{
    // The cache is shared by all processors in the process, so comparing and rebuilding happen
    // under the lock. Callers get a shared pointer and can go on reading their table after another
    // processor has replaced the cached one.
    static std::mutex lock;
    static const void* keys[3] {};
    static int count = -1;
    static std::shared_ptr<const DefaultTable> table;

    const auto& parameters = processor.getParameters();
    const void* now[3] { &processor, parameters.getFirst(), parameters.getLast() };
    const std::lock_guard<std::mutex> guard (lock);

    if (table == nullptr || count != parameters.size() || ! std::equal (now, now + 3, keys))
    {
        auto defaults = std::make_shared<DefaultTable>();
        // Defaults come normalised and are converted to the parameter's own units, to be
        // comparable with the values in the state tree. Parameters that are not ranged are
        // skipped.
        for (auto* p : parameters)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                (*defaults)[ranged->paramID] = (double) ranged->convertFrom0to1 (ranged->getDefaultValue());
        table = std::move (defaults);
        count = parameters.size();
        std::copy (now, now + 3, keys);
    }

    return table;
}

// Parameters of effect types that their slot does not hold are not saved. Each effect parameter
// id is owned by one slot and by the types whose lists name it; the table is made once, since a
// set of every left-out id, made for every capture, was most of a capture's cost.
struct EffectParameterOwners
{
    int slot = 0;
    std::uint32_t types = 0; // bit t: type t names the id
};

const std::unordered_map<std::string_view, EffectParameterOwners>& effectParameterOwners()
{
    static_assert (numFxTypes <= 32, "the owners' types are bits of a 32-bit word");
    static const auto owners = []
    {
        // The keys are views, not copies, so the id texts must stay in place for as long as this
        // static table exists.
        std::unordered_map<std::string_view, EffectParameterOwners> table;
        // Type 0 is skipped and so owns no ids; a slot that holds type 0 therefore leaves out all
        // of its effect parameters.
        for (int slot = 0; slot < numFxSlots; ++slot)
            for (int type = 1; type < numFxTypes; ++type)
                for (int k = 0; k < fxParamCount (type); ++k)
                    if (const auto* id = fxSlotParamId (slot, type, k))
                    {
                        auto& owner = table[id];
                        owner.slot = slot;
                        owner.types |= 1u << type;
                    }
        return table;
    }();
    return owners;
}

class LeftOutEffectIds
{
public:
    explicit LeftOutEffectIds (const juce::AudioProcessorValueTreeState& parameters)
    {
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            // The parameter names count slots from 1. A missing slot parameter is treated as type
            // 0.
            const auto* raw = parameters.getRawParameterValue ("fx-slot" + juce::String (slot + 1));
            held[(size_t) slot] = raw != nullptr ? fxTypeFromValue (raw->load()) : 0;
        }
    }

    // True when a type other than the one its slot holds names the id.
    bool contains (const juce::String& id) const
    {
        const auto& owners = effectParameterOwners();
        const auto found = owners.find (std::string_view (id.toRawUTF8(), id.getNumBytesAsUTF8()));
        // An id named by type 3 alone has the mask 8. With type 3 in the slot, 8 & ~8 is 0 and the
        // id is kept; with type 0, 8 & ~1 is 8 and it is left out. Ids that are no effect
        // parameters are not in the table and are kept.
        return found != owners.end() && (found->second.types & ~(1u << held[(size_t) found->second.slot])) != 0;
    }

private:
    std::array<int, numFxSlots> held {};
};

juce::String waveId (int index)
{
    return WavetableBank::bankIds()[juce::jlimit (0, numWavetables - 1, index)];
}

int waveIndexOf (const juce::String& id)
{
    const auto* ids = WavetableBank::bankIds();
    for (int i = 0; i < numWavetables; ++i)
        if (id == ids[i])
            return i;
    return -1;
}

// Tells curve data apart from the other properties of the state tree. applyPatchXml uses it so
// that a new patch's curves are not overwritten with the old ones.
bool isCurveShapeKey (const juce::Identifier& name)
{
    for (int i = 0; i < numLfoShapes; ++i)
        if (name == lfoShapeKey (i))
            return true;
    for (int i = 0; i < numTrackerShapes; ++i)
        if (name == trackerShapeKey (i))
            return true;
    for (int i = 0; i < numEnvelopeShapes; ++i)
        if (name == envNodesKey (i))
            return true;
    return false;
}

void removeChildrenNamed (juce::ValueTree& tree, const juce::Identifier& type)
{
    // Counting down keeps the remaining indices valid while children are removed.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}
} // namespace

std::unique_ptr<juce::XmlElement> writeStateDocument (const StateDocumentParts& parts)
{
    // copyState brings the tree up to date with the parameters and returns a deep copy, so the
    // removals and rewrites below do not touch the live state.
    auto state = parts.parameters.copyState();
    const LeftOutEffectIds leftOut (parts.parameters);
    const auto defaults = defaultValues (parts.parameters.processor);

    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);
        if (! child.hasType (paramTag))
            continue;

        const auto id = child[idKey].toString();
        const auto found = defaults->find (id);
        // The tolerance is relative above 1 and absolute below it: 0.00044 for a default of 440,
        // 0.000001 for a default of 0.2. This absorbs rounding between float and double.
        const bool atDefault = found != defaults->end()
                               && std::abs ((double) child[valueKey] - found->second)
                                      <= juce::jmax (std::abs (found->second), 1.0) * 1.0e-6;
        // What is removed here comes back as its default on loading, so the settings of an effect
        // type that its slot does not hold are not remembered.
        if (atDefault || leftOut.contains (id))
            state.removeChild (i, nullptr);
    }

    for (auto child : state)
    {
        if (! child.hasType (paramTag))
            continue;
        const auto* names = choiceNamesFor (child[idKey].toString());
        if (names == nullptr)
            continue;

        const int n = (int) names->size();
        const auto v = juce::jlimit (0.0, 1.0, (double) child.getProperty (valueKey, 0.0));
        // Choice values split 0..1 into n equal bands. With 4 names, 0.5 gives floor (2.0) = entry
        // 2, and 1.0 would give 4, so it is capped at 3. The entry's name is saved in place of the
        // number, so a later change to the list's order does not alter the patch.
        const int entry = n <= 1 ? 0 : juce::jmin (n - 1, (int) std::floor (n * v));
        child.setProperty (choiceKey, n > 0 ? (*names)[(size_t) entry] : juce::String(), nullptr);
        child.removeProperty (valueKey, nullptr);
    }

    auto document = state.createXml();
    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> (parts.parameters.state.getType());

    auto* macros = document->createNewChildElement ("MACROS");
    for (int i = 0; i < numMacros && parts.getMacroName != nullptr; ++i)
    {
        const auto name = parts.getMacroName (i);
        // Empty names are left out, because the reader clears all names before it sets the saved
        // ones.
        if (name.isEmpty())
            continue;
        auto* macro = macros->createNewChildElement ("MACRO");
        macro->setAttribute ("index", i);
        macro->setAttribute ("name", name);
    }

    // The pattern is a JSON text on one line with up to 15 decimals, held in an attribute.
    document->createNewChildElement ("SEQUENCER")
        ->setAttribute ("pattern", juce::JSON::toString (parts.sequence.getSequence().toVar(), true, 15));

    // The document takes ownership of the released element.
    document->addChildElement (writeModMatrixElement (parts.matrix).release());

    auto* waves = document->createNewChildElement ("WAVEFORMS");
    for (int osc = 0; osc < numOscillators; ++osc)
        waves->setAttribute ("osc" + juce::String (osc + 1),
                             waveId (parts.getWaveIndex != nullptr ? parts.getWaveIndex (osc) : 0));

    return document;
}

namespace
{
// The catalogue index of each oscillator's wave; false unless all three name a wave.
bool waveIndicesOf (const juce::var& waves, int (&indices)[numOscillators])
{
    if (! waves.isObject())
        return false;
    for (int osc = 0; osc < numOscillators; ++osc)
    {
        // On failure the earlier entries may already be filled in, so the array is meaningful only
        // after a true result.
        indices[osc] = waveIndexOf (waves.getProperty ("osc" + juce::String (osc + 1), {}).toString());
        if (indices[osc] < 0)
            return false;
    }
    return true;
}
} // namespace

bool applyWaveforms (const StateDocumentParts& parts, const juce::var& waves)
{
    int indices[numOscillators];
    // All three ids are resolved before any oscillator is touched, so an unknown wave cannot leave
    // a half-applied set.
    if (! waveIndicesOf (waves, indices))
        return false;

    if (parts.setWaveIndex == nullptr)
        return false;

    bool changed = false;
    // The setter stands left of the || so that it runs for each oscillator; the other way round,
    // the first change would skip the rest.
    for (int osc = 0; osc < numOscillators; ++osc)
        changed = parts.setWaveIndex (osc, indices[osc]) || changed;

    if (changed)
        parts.matrix.bumpStateRevision();
    // True means the waves were accepted, even when they were already selected.
    return true;
}

bool readStateDocument (const StateDocumentParts& parts, const juce::XmlElement& document, int sizeInBytes)
{
    auto& parameters = parts.parameters;
    if (! document.getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
    {
        diag::log ("setStateInformation: ignored XML with unexpected tag " + document.getTagName());
        return false;
    }

    auto tree = juce::ValueTree::fromXml (document);
    if (! tree.isValid())
    {
        diag::log ("setStateInformation: ignored XML that is no state tree");
        return false;
    }
    // The parameter state keeps its own type whatever letter case the document used.
    if (tree.getType() != parameters.state.getType())
    {
        // A tree's type is fixed when it is created, so the contents move into a new tree of the
        // right type.
        juce::ValueTree renamed (parameters.state.getType());
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    // Everything is read from the document before any store changes.
    juce::Array<std::pair<int, juce::String>> macroNames;
    if (const auto macros = tree.getChildWithName ("MACROS"); macros.isValid())
        for (const auto macro : macros)
            macroNames.add ({ macro.getProperty ("index", -1).toString().getIntValue(),
                              macro.getProperty ("name").toString() });

    // Without a readable sequence this stays a default pattern, which then replaces the current
    // one; the old patch's steps do not carry over.
    Pattern pattern;
    if (const auto sequencer = tree.getChildWithName ("SEQUENCER"); sequencer.isValid())
    {
        const auto json = parseBoundedJson (sequencer.getProperty ("pattern").toString());
        if (! json.isVoid())
            pattern = Pattern::fromVar (json);
    }

    const auto matrixXml = document.getChildByName ("MOD_MATRIX");
    const auto routes = readModMatrixElement (matrixXml);

    // Stays void when the document has no such element, and the current waves are then kept.
    juce::var waves;
    if (const auto* wavesXml = document.getChildByName ("WAVEFORMS"))
    {
        auto object = std::make_unique<juce::DynamicObject>();
        for (int osc = 1; osc <= numOscillators; ++osc)
            object->setProperty ("osc" + juce::String (osc), wavesXml->getStringAttribute ("osc" + juce::String (osc)));
        waves = juce::var (object.release());
    }

    // These sections have been read and belong to other stores. Left in the tree, they would be
    // copied into the next save beside the freshly written ones, and the reader, which takes the
    // first of a name, would find the stale data.
    for (const auto* type : { "MACROS", "SEQUENCER", "MOD_MATRIX", "WAVEFORMS" })
        removeChildrenNamed (tree, type);

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        if (! child.hasType (paramTag))
        {
            // The parameter state takes any child with a parameter's id for that parameter's
            // own and reads its value unchecked; only the parameters' children carry ids.
            if (child.hasProperty (idKey))
                tree.removeChild (i, nullptr);
            continue;
        }

        if (child.hasProperty (choiceKey))
        {
            double value = 0.0;
            if (const auto* names = choiceNamesFor (child[idKey].toString()))
            {
                const auto choice = child[choiceKey].toString();
                int index = -1;
                for (size_t k = 0; k < names->size() && index < 0; ++k)
                    if ((*names)[k] == choice)
                        index = (int) k;
                // An unknown name drops the parameter, which then gets its default from the
                // fill-in step below.
                if (index < 0)
                {
                    tree.removeChild (i, nullptr);
                    continue;
                }
                // The middle of the band survives rounding on the way back: entry 3 of 8 becomes
                // 3.5 / 8 = 0.4375, and floor (8 * 0.4375) is 3 again.
                value = (index + 0.5) / (double) names->size();
            }
            else
            {
                value = readOutsideNumber (child.getProperty (valueKey, 0.0).toString());
            }
            child.setProperty (valueKey, value, nullptr);
            child.removeProperty (choiceKey, nullptr);
        }

        // A value that is no finite number would reach the parameter as it stands; such a
        // parameter takes its default instead. The rest reach it as numbers, read here.
        if (child.hasProperty (valueKey))
        {
            // Attributes read from XML are strings, while values worked out from a choice above
            // are already numbers.
            const auto& given = child[valueKey];
            const double value = given.isString() ? readOutsideNumber (given.toString()) : (double) given;
            if (std::isfinite (value))
                child.setProperty (valueKey, value, nullptr);
            else
                tree.removeChild (i, nullptr);
        }
    }

    // The writer omits defaults, so absent parameters are added with their default values. Without
    // this they could keep what the previous patch had set.
    std::set<juce::String> present;
    for (const auto child : tree)
        if (child.hasType (paramTag))
            present.insert (child[idKey].toString());
    const auto defaults = defaultValues (parameters.processor);
    for (const auto& [id, value] : *defaults)
        if (present.count (id) == 0)
        {
            juce::ValueTree param (paramTag);
            param.setProperty (idKey, id, nullptr);
            param.setProperty (valueKey, value, nullptr);
            tree.appendChild (param, nullptr);
        }

    // The tables of the new waves are built while the old sound still plays.
    if (int indices[numOscillators]; parts.prepareWave != nullptr && waveIndicesOf (waves, indices))
        for (const int index : indices)
            parts.prepareWave (index);

    // Holds every change to the live stores, so that they can be made together. It captures locals
    // by reference, so changeBetweenBlocks must have run it by the time it returns.
    const auto change = [&]
    {
        if (parts.setMacroName != nullptr)
        {
            // Clearing comes first because the document lists non-empty names only. Indices
            // outside 0..7, including the -1 of a missing index, are ignored.
            for (int i = 0; i < numMacros; ++i)
                parts.setMacroName (i, {});
            for (const auto& [index, name] : macroNames)
                if (index >= 0 && index < numMacros)
                    parts.setMacroName (index, name);
        }

        parameters.replaceState (tree);

        // The curves are loaded after the state is replaced, since their shape keys are properties
        // of that state.
        parts.curves.loadLfoShapes();
        parts.curves.loadTrackerShapes();
        parts.curves.loadEnvelopeNodes();

        parts.sequence.setSequence (pattern, false);

        restoreModMatrix (parts.matrix, routes.routes);
        parts.matrix.setBypassedSources (routes.bypassedSources);

        // The result is not needed: if a wave id is unknown, the oscillators keep their present
        // waves.
        if (! waves.isVoid())
            applyWaveforms (parts, waves);

        // A patch without a stored graph gets one built from its parameters, so they must already
        // be in place. The built graph is written into the state, and the next save carries it.
        Graph graph;
        if (parameters.state.hasProperty (patchGraphKey))
        {
            graph.readFromState (parameters, nullptr);
        }
        else
        {
            graph.buildFromLegacyParams (parameters);
            graph.refreshModuleStates (parameters);
            parameters.state.setProperty (patchGraphKey, graph.toString(), nullptr);
        }
        if (parts.commitGraph != nullptr)
            parts.commitGraph (graph);

        if (parts.requestPlaybackReset != nullptr)
            parts.requestPlaybackReset();
    };

    // Without a callback the change runs at once on the calling thread.
    if (parts.changeBetweenBlocks != nullptr)
        parts.changeBetweenBlocks (change);
    else
        change();

    diag::log ("setStateInformation: patch restored (" + juce::String (sizeInBytes) + " bytes)");
    return true;
}

void writeStateInformation (const StateDocumentParts& parts, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (*writeStateDocument (parts), destination);
}

bool readStateInformation (const StateDocumentParts& parts, const void* data, int sizeInBytes)
{
    // The framework's container, read by hand so that the text goes through the bounded parser.
    std::unique_ptr<juce::XmlElement> document;
    if (data != nullptr && sizeInBytes > 8
        && juce::ByteOrder::littleEndianInt (data) == xmlContainerMagic)
    {
        // The header is 8 bytes, the magic number and then the text length. The unsigned length is
        // widened to 64 bits so that a large one does not turn negative.
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        // The declared length may exceed what arrived: with 100 bytes received and 200 declared,
        // only the 92 after the header are read.
        const auto available = juce::jmin ((juce::int64) sizeInBytes - 8, length, maximumXmlFileBytes);
        if (length > 0 && length <= maximumXmlFileBytes)
            document = parseBoundedXml (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) available));
    }

    if (document == nullptr)
    {
        diag::log ("setStateInformation: failed to parse " + juce::String (sizeInBytes) + " bytes");
        return false;
    }
    return readStateDocument (parts, *document, sizeInBytes);
}

juce::String capturePatchXml (const StateDocumentParts& parts)
{
    // The text takes the same binary route as a host save, so it matches what the framework gets
    // back from such a block. Failure gives an empty string.
    juce::MemoryBlock block;
    writeStateInformation (parts, block);
    const auto document = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (document == nullptr)
    {
        diag::log ("capturePatchXml: the state did not come back as XML");
        return {};
    }
    return document->toString();
}

bool applyPatchXml (const StateDocumentParts& parts, const juce::String& text)
{
    const auto document = parseBoundedXml (text);
    if (document == nullptr)
    {
        diag::log ("applyPatchXml: the patch is not XML");
        return false;
    }

    // Loading replaces the whole state, so editor settings, the "ui" properties that are not
    // curves, are copied out first. They are put back afterwards and win over values of the same
    // name in the patch.
    auto& state = parts.parameters.state;
    std::map<juce::String, juce::var> editorProperties;
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName (i);
        if (name.toString().startsWith ("ui") && ! isCurveShapeKey (name))
            editorProperties[name.toString()] = state[name];
    }

    // The size is used for the log line and is capped to fit an int. A refused document has
    // changed nothing, so there is nothing to put back.
    if (! readStateDocument (parts, *document, (int) juce::jmin ((size_t) 0x7fffffff, text.getNumBytesAsUTF8())))
        return false;

    for (const auto& [name, value] : editorProperties)
        parts.parameters.state.setProperty (name, value, nullptr);
    return true;
}
} // namespace vantorel
