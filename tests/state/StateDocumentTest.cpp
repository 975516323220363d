/*
 * Checks that a whole sound survives being written to an XML document and read back, and that bad
 * input leaves the present sound alone. A rig supplies the stores and callbacks that the document
 * code works on; one rig is edited and written, then another reads the result and is compared
 * through getters or a second write. Counters and hooks in the rig show how often a load commits a
 * graph or asks for a reset, and in which order it works. The later tests go through the patch
 * text and the binary container, which carry the same document.
 */
#include "state/StateDocument.h"

#include "engine/core/FxCatalogue.h"
#include "engine/modulation/Pattern.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/ParameterLayout.h"
#include "state/ChoiceLists.h"
#include "state/ModRoutesState.h"
#include "tests/NullProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>
#include <cmath>

namespace vantorel
{
namespace
{
// A parameter state on a dummy processor with the real stores a processor owns beside it.
struct Rig
{
    // Declaration order matters: parameters refers to the processor, and curves to both parameters
    // and matrix, so those must be built earlier and destroyed later.
    test::NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr, "PARAMS", createParameterLayout() };
    ModulationMatrix matrix;
    CurveShapeStore curves { parameters, matrix };
    SequenceStore sequence;
    std::array<juce::String, 8> macros;
    // Each oscillator starts on a different wave, so a mix-up between oscillators becomes visible.
    std::array<int, 3> waves { { 0, 1, 2 } };
    int graphCommits = 0;
    int resetRequests = 0;

    // The result refers to this rig through references and through lambdas that capture this, so
    // the rig must stay in place while it is used. Hooks have to be assigned before the call.
    StateDocumentParts parts()
    {
        return { parameters,
                 matrix,
                 curves,
                 sequence,
                 [this] (int i) { return macros[(size_t) i]; },
                 [this] (int i, const juce::String& name)
                 {
                     // Documents can name any macro index, so one outside 0 to 7 must not reach
                     // the array.
                     if (i >= 0 && i < 8)
                         macros[(size_t) i] = name;
                 },
                 [this] (int osc) { return waves[(size_t) osc]; },
                 [this] (int osc, int index)
                 {
                     // Tells the caller whether the wave really changed, compared before it is
                     // overwritten.
                     const bool changed = waves[(size_t) osc] != index;
                     waves[(size_t) osc] = index;
                     return changed;
                 },
                 [this] (const Graph&) { ++graphCommits; },
                 [this] { ++resetRequests; },
                 changeBetweenBlocks,
                 prepareWave };
    }

    // Optional hooks: most tests leave both empty, and loading still works.
    std::function<void (const std::function<void()>&)> changeBetweenBlocks;
    std::function<void (int)> prepareWave;

    // Takes a normalised value from 0 to 1, while get below returns the value in the parameter's
    // own range. The two agree for "cutoff", but not necessarily for a choice parameter. An
    // unknown id is not handled, since the pointer is used at once.
    void set (const juce::String& id, float normalised)
    {
        parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }
    float get (const juce::String& id) { return parameters.getRawParameterValue (id)->load(); }

    juce::String save() { return writeStateDocument (parts())->toString(); }
};

// Same elements and attributes; attributes that read as numbers are compared as numbers.
bool sameDocument (const juce::XmlElement& a, const juce::XmlElement& b, juce::String& why)
{
    // Equal counts are established first, so the child loop below can take the same index in both
    // elements without meeting null.
    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes()
        || a.getNumChildElements() != b.getNumChildElements())
    {
        why = "shape differs at " + a.getTagName() + " / " + b.getTagName();
        return false;
    }
    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto name = a.getAttributeName (i);
        const auto x = a.getAttributeValue (i);
        // Looked up by name, so the order of attributes is free, whereas child elements must come
        // in the same order.
        const auto y = b.getStringAttribute (name);
        // Lets "0.25" match "0.250000" while names and ids still need identical text.
        const bool numeric = x.containsOnly ("0123456789.-e") && x.isNotEmpty();
        if (numeric ? std::abs (x.getDoubleValue() - y.getDoubleValue()) > 1.0e-6 : x != y)
        {
            why = a.getTagName() + "@" + name + ": " + x + " vs " + y;
            return false;
        }
    }
    for (int i = 0; i < a.getNumChildElements(); ++i)
        if (! sameDocument (*a.getChildElement (i), *b.getChildElement (i), why))
            return false;
    return true;
}

// Moves something in each store away from its default: parameters, a route with its shape, a
// source bypass, a macro name, a pattern, a curve and a wave. The tests rely on these exact
// values, such as "Wobble" and wave 7 on the second oscillator.
void editSound (Rig& rig)
{
    rig.set ("cutoff", 0.25f);
    rig.set ("filter-type", 0.9f);
    rig.matrix.setRouteAmount ("lfo2", "lfo1-rate", 0.5f);
    rig.matrix.setRouteShape ("lfo2", "lfo1-rate", RouteShape { 0.2f, 0.9f, 0.3f, 4 });
    rig.matrix.setSourceBypassed ("lfo3", true);
    rig.macros[2] = "Wobble";
    Pattern pattern;
    pattern.notes.push_back ({ 0, ticksPerStep, 60, 0.5f });
    rig.sequence.setSequence (pattern, false);
    rig.curves.setLfoShape (1, { CurvePoint { 0.0f, 0.0f, 0.0f, -1 }, CurvePoint { 1.0f, 1.0f, 0.0f, -1 } });
    rig.waves[1] = 7;
}

// Returns null for text that is not well-formed. The callers dereference the result directly, so
// they may pass only well-formed XML.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace

TEST (StateDocument, RoundTripKeepsTheSoundAndWritesTheSameDocumentAgain)
{
    Rig first;
    editSound (first);
    const auto doc1 = writeStateDocument (first.parts());

    Rig second;
    ASSERT_TRUE (readStateDocument (second.parts(), *doc1));
    EXPECT_EQ (second.macros[2], "Wobble");
    EXPECT_NEAR (second.matrix.getRouteAmount ("lfo2", "lfo1-rate"), 0.5f, 1e-6f);
    EXPECT_NEAR (second.matrix.getRouteShape ("lfo2", "lfo1-rate").min, 0.2f, 1e-6f);
    EXPECT_EQ (second.matrix.getRouteShape ("lfo2", "lfo1-rate").via, 4);
    EXPECT_TRUE (second.matrix.isSourceBypassed ("lfo3"));
    ASSERT_EQ (second.sequence.getSequence().notes.size(), 1u);
    EXPECT_EQ (second.sequence.getSequence().notes[0].pitch, 60);
    EXPECT_EQ (second.curves.getLfoShape (1).size(), 2u);
    EXPECT_EQ (second.waves[1], 7);
    EXPECT_NEAR (second.get ("cutoff"), 0.25f, 1e-6f);
    // However many stores a load touches, it asks for one reset and commits one graph.
    EXPECT_EQ (second.resetRequests, 1);
    EXPECT_EQ (second.graphCommits, 1);

    // The first load adds the graph built from the routing parameters; from then on the
    // document is stable.
    const auto doc2 = writeStateDocument (second.parts());
    juce::String why;
    // Works on a copy, because doc2 with its graph is still needed as input for the third rig.
    auto doc2WithoutGraph = std::make_unique<juce::XmlElement> (*doc2);
    doc2WithoutGraph->removeAttribute ("patchGraph");
    EXPECT_TRUE (sameDocument (*doc1, *doc2WithoutGraph, why)) << why;

    // From here on the graph is part of the input, so the comparison needs no attribute removed.
    Rig third;
    ASSERT_TRUE (readStateDocument (third.parts(), *doc2));
    EXPECT_TRUE (sameDocument (*doc2, *writeStateDocument (third.parts()), why)) << why;
}

// A load changes every store inside one step, which the processor runs while no block renders;
// the wave tables are asked for before it, while the old sound still plays.
TEST (StateDocument, ALoadChangesEveryStoreInOneStep)
{
    Rig edited;
    editSound (edited);
    const auto document = writeStateDocument (edited.parts());

    Rig rig;
    const auto before = rig.save();
    std::vector<int> preparedWaves;
    int steps = 0;
    // The steps counter is still 0 while waves are requested, which proves that the requests come
    // before the change.
    rig.prepareWave = [&] (int index)
    {
        EXPECT_EQ (steps, 0);
        preparedWaves.push_back (index);
    };
    rig.changeBetweenBlocks = [&] (const std::function<void()>& change)
    {
        ++steps;
        EXPECT_EQ (rig.save(), before) << "a store changed before the step";
        EXPECT_EQ (rig.graphCommits + rig.resetRequests, 0);
        // The hook receives the change as a function and must run it, otherwise nothing is loaded.
        // The counters are checked on both sides of the call, so the commit and the reset are
        // shown to happen inside it.
        change();
        EXPECT_EQ (rig.graphCommits, 1);
        EXPECT_EQ (rig.resetRequests, 1);
    };

    ASSERT_TRUE (readStateDocument (rig.parts(), *document));
    EXPECT_EQ (steps, 1);
    // One request per oscillator in order, including 0 and 2, which the rig already uses. The 7
    // comes from editSound.
    EXPECT_EQ (preparedWaves, (std::vector<int> { 0, 7, 2 }));
    // Everything came across (the first load adds the graph built from the routing parameters).
    const auto loaded = writeStateDocument (rig.parts());
    loaded->removeAttribute ("patchGraph");
    juce::String why;
    EXPECT_TRUE (sameDocument (*loaded, *document, why)) << why;

    // A refused document takes no step.
    EXPECT_FALSE (readStateDocument (rig.parts(), juce::XmlElement ("OTHER")));
    EXPECT_EQ (steps, 1);
}

TEST (StateDocument, DefaultSoundWritesOnlyTheSections)
{
    Rig rig;
    const auto doc = writeStateDocument (rig.parts());
    EXPECT_EQ (doc->getTagName(), "PARAMS");
    // A parameter at its default is not written, so a fresh sound has no PARAM at all, while the
    // sections are present even when they are empty.
    EXPECT_EQ (doc->getChildByName ("PARAM"), nullptr);
    ASSERT_NE (doc->getChildByName ("MACROS"), nullptr);
    EXPECT_EQ (doc->getChildByName ("MACROS")->getNumChildElements(), 0);
    ASSERT_NE (doc->getChildByName ("MOD_MATRIX"), nullptr);
    EXPECT_EQ (doc->getChildByName ("MOD_MATRIX")->getNumChildElements(), 0);
    EXPECT_FALSE (doc->getChildByName ("MOD_MATRIX")->hasAttribute ("srcbyp"));
    // The pattern is stored as JSON text inside an XML attribute, so it needs a parse of its own.
    const auto pattern = juce::JSON::parse (doc->getChildByName ("SEQUENCER")->getStringAttribute ("pattern"));
    EXPECT_EQ (pattern["notes"].size(), 0);
    // Waves are stored by their id, not by index: the second oscillator holds index 1 in the rig.
    EXPECT_EQ (doc->getChildByName ("WAVEFORMS")->getStringAttribute ("osc2"),
               juce::String (WavetableBank::bankIds()[1]));

    rig.set ("cutoff", 1.0f - 5.0e-7f); // within the tolerance of the default 1
    EXPECT_EQ (writeStateDocument (rig.parts())->getChildByName ("PARAM"), nullptr);
}

TEST (StateDocument, ChoicesAreStoredByName)
{
    Rig rig;
    const auto* names = choiceNamesFor ("filter-type");
    ASSERT_NE (names, nullptr);
    const int n = (int) names->size();
    // Aims at the middle of the third of n equal slots, away from the borders where rounding could
    // pick a neighbour. With ten names it is 0.25, between 0.2 and 0.3, so the choice is index 2.
    rig.set ("filter-type", 2.5f / (float) n);
    const auto doc = writeStateDocument (rig.parts());
    const auto* param = doc->getChildByAttribute ("id", "filter-type");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getStringAttribute ("choice"), (*names)[2]);
    // The name replaces the number, so the entry does not depend on the position of the choice in
    // the list.
    EXPECT_FALSE (param->hasAttribute ("value"));

    // An unknown name drops the entry (default); a choice on a plain parameter reads its value.
    Rig other;
    other.set ("filter-type", 0.9f);
    const auto text = "<PARAMS><PARAM id=\"filter-type\" choice=\"No such filter\"/>"
                      "<PARAM id=\"cutoff\" choice=\"x\" value=\"0.25\"/></PARAMS>";
    ASSERT_TRUE (readStateDocument (other.parts(), *parse (text)));
    auto* filterType = other.parameters.getParameter ("filter-type");
    // get returns the value in the parameter's own range, so the normalised default has to be
    // converted before the two can be compared.
    EXPECT_NEAR (other.get ("filter-type"), filterType->convertFrom0to1 (filterType->getDefaultValue()), 1e-6f);
    EXPECT_NEAR (other.get ("cutoff"), 0.25f, 1e-6f);
}

TEST (StateDocument, OlderDocumentWithoutSectionsRestoresDefaults)
{
    Rig rig;
    editSound (rig);
    // The rig is edited first, so values that the document does not mention must be actively reset
    // rather than just left alone.
    ASSERT_TRUE (readStateDocument (rig.parts(), *parse ("<PARAMS><PARAM id=\"lfo1-rate\" value=\"0.7\"/></PARAMS>")));

    EXPECT_NEAR (rig.get ("lfo1-rate"), 0.7f, 1e-6f);
    EXPECT_NEAR (rig.get ("cutoff"), 1.0f, 1e-6f);
    for (const auto& name : rig.macros)
        EXPECT_TRUE (name.isEmpty());
    EXPECT_TRUE (rig.sequence.getSequence().notes.empty());
    EXPECT_EQ (rig.matrix.getRouteAmount ("lfo2", "lfo1-rate"), 0.0f);
    EXPECT_FALSE (rig.matrix.isSourceBypassed ("lfo3"));
    // editSound gave this curve two points; any other size, including none, shows that the shape
    // was replaced.
    EXPECT_TRUE (rig.curves.getLfoShape (1).empty() || rig.curves.getLfoShape (1).size() != 2u);
    EXPECT_EQ (rig.waves[1], 7); // no "WAVEFORMS": waves stay as they were
    // The document has no graph, so the load builds one and keeps it in the state.
    EXPECT_TRUE (rig.parameters.state.hasProperty ("patchGraph"));
}

TEST (StateDocument, HostileButWellFormedDocumentIsTakenWithEveryBadPieceIgnored)
{
    Rig rig;
    editSound (rig);
    // OTHER carries a parameter's id: the parameter state would read its value over the PARAM's.
    const auto text = "<PARAMS><PARAM id=\"level\" value=\"0.5\"/><OTHER id=\"level\" value=\"0.25\"/>"
                      "<PARAM id=\"cutoff\" value=\"1e999\"/><PARAM id=\"nothing\" value=\"nan\"/>"
                      "<MACROS><MACRO index=\"99999999999\" name=\"x\"/><MACRO index=\"-3\" name=\"y\"/></MACROS>"
                      "<SEQUENCER pattern=\"{{{{\"/>"
                      "<MOD_MATRIX srcbyp=\"zzz, lfo1 ,\">"
                      "<ROUTE source=\"lfo2\" dest=\"nowhere\" amount=\"1\"/>"
                      "<ROUTE source=\"lfo1\" dest=\"lfo1-rate\" amount=\"0.5\"/>"
                      "<ROUTE source=\"lfo2\" dest=\"lfo1-rate\" amount=\"1e308\" min=\"-4\" via=\"lfo2\"/>"
                      "</MOD_MATRIX><WAVEFORMS osc1=\"saw\" osc2=\"\" osc3=\"bogus\"/></PARAMS>";
    // Bad pieces do not make the load fail as long as the XML is well-formed and the root is
    // right.
    ASSERT_TRUE (readStateDocument (rig.parts(), *parse (text)));

    // 1e999 is beyond the range of a double, so the entry is not used and the default of 1
    // applies.
    EXPECT_NEAR (rig.get ("cutoff"), 1.0f, 1e-6f);
    EXPECT_EQ (rig.get ("level"), 0.5f);
    for (const auto& name : rig.macros)
        EXPECT_TRUE (name.isEmpty());
    EXPECT_TRUE (rig.sequence.getSequence().notes.empty());
    EXPECT_EQ (rig.matrix.getRouteAmount ("lfo1", "lfo1-rate"), 0.0f); // self-modulation refused
    // Finite values outside the range are limited instead of dropped: the amount 1e308 becomes 1
    // and the minimum -4 becomes 0.
    EXPECT_EQ (rig.matrix.getRouteAmount ("lfo2", "lfo1-rate"), 1.0f);
    EXPECT_EQ (rig.matrix.getRouteShape ("lfo2", "lfo1-rate").min, 0.0f);
    EXPECT_EQ (rig.matrix.getRouteShape ("lfo2", "lfo1-rate").max, 1.0f);
    // The bypass list skips the unknown "zzz" and the empty last entry and trims the spaces around
    // "lfo1". It replaces the old list, so "lfo3" from editSound is no longer bypassed.
    EXPECT_TRUE (rig.matrix.isSourceBypassed ("lfo1"));
    EXPECT_FALSE (rig.matrix.isSourceBypassed ("lfo3"));
    // An empty or unknown wave id leaves the oscillator as it was: the second keeps 7 from
    // editSound and the third keeps 2.
    EXPECT_EQ (rig.waves, (std::array<int, 3> { { 0, 7, 2 } }));
}

TEST (StateDocument, LoadingTheSameRoutesTwiceChangesNoRevision)
{
    Rig rig;
    editSound (rig);
    const auto doc = writeStateDocument (rig.parts());
    Rig other;
    ASSERT_TRUE (readStateDocument (other.parts(), *doc));
    // Taken after the first load, so that restoring identical routes can be shown to succeed
    // without moving the counter.
    const auto revision = other.matrix.getMatrixRevision();
    const auto routes = readModMatrixElement (doc->getChildByName ("MOD_MATRIX"));
    EXPECT_TRUE (restoreModMatrix (other.matrix, routes.routes));
    EXPECT_EQ (other.matrix.getMatrixRevision(), revision);
    EXPECT_FALSE (restoreModMatrix (other.matrix, juce::var ("not a list")));
}

TEST (StateDocument, BrokenContainersAndDocumentsAreRefusedAndChangeNothing)
{
    // 400 nested elements, properly closed. Used alone inside PARAMS they are well-formed, so that
    // text has to be refused for its depth.
    juce::String deep;
    for (int i = 0; i < 400; ++i)
        deep << "<a>";
    for (int i = 0; i < 400; ++i)
        deep << "</a>";

    Rig source;
    editSound (source);
    const auto good = capturePatchXml (source.parts());
    ASSERT_TRUE (good.startsWith ("<?xml"));
    ASSERT_TRUE (good.contains ("\r\n"));

    // In order: nothing, no XML, a document cut in half, an unclosed tail after deep nesting, an
    // external entity in a document type, a foreign root around PARAMS, and excessive depth.
    const juce::String texts[] = {
        "",
        "garbage \x01\x02 not xml",
        good.substring (0, good.length() / 2),
        "<PARAMS>" + deep.replace ("a>", "b>") + "<PARAMS",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><PARAMS a=\"&e;\"/>",
        "<VANTORELPATCH><PARAMS/></VANTORELPATCH>",
        "<PARAMS>" + deep + "</PARAMS>",
    };

    for (const auto& text : texts)
    {
        Rig rig;
        editSound (rig);
        // The rig was edited beforehand, so a load that resets some store before it notices the
        // fault would change this snapshot.
        const auto before = rig.save();

        EXPECT_FALSE (applyPatchXml (rig.parts(), text)) << text.substring (0, 60);

        // The same text in the framework's container layout: magic, length, UTF-8, terminator.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // The length counts the terminating zero, which the write below copies from the raw string
        // as well. This way the container itself is correct and only the text in it is bad.
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        const auto block = out.getMemoryBlock();
        EXPECT_FALSE (readStateInformation (rig.parts(), block.getData(), (int) block.getSize()))
            << text.substring (0, 60);

        EXPECT_EQ (rig.save(), before) << text.substring (0, 60);
        EXPECT_EQ (rig.resetRequests, 0);
    }

    // Containers broken at the byte level.
    juce::MemoryBlock container;
    writeStateInformation (source.parts(), container);
    // The length field still promises the full text, but only half of the block is there.
    juce::MemoryBlock truncated (container.getData(), container.getSize() / 2);
    juce::MemoryBlock hugeLength (container);
    // Bytes 4 to 7 hold the length, lowest byte first, so 0x7f in byte 7 claims at least
    // 0x7f000000 bytes, over two billion, far more than the block contains.
    static_cast<juce::uint8*> (hugeLength.getData())[7] = 0x7f;
    juce::MemoryBlock wrongMagic (container);
    static_cast<juce::uint8*> (wrongMagic.getData())[0] ^= 0xff;

    for (const auto* block : { &truncated, &hugeLength, &wrongMagic })
    {
        Rig rig;
        const auto before = rig.save();
        EXPECT_FALSE (readStateInformation (rig.parts(), block->getData(), (int) block->getSize()));
        EXPECT_EQ (rig.save(), before);
    }
    Rig rig;
    EXPECT_FALSE (readStateInformation (rig.parts(), nullptr, 0));
    // The undamaged container loads, so the three refusals above come from the damage and not from
    // the way the block was made.
    EXPECT_TRUE (readStateInformation (rig.parts(), container.getData(), (int) container.getSize()));
    EXPECT_EQ (rig.macros[2], "Wobble");
}

TEST (StateDocument, ApplyPatchKeepsEditorPropertiesButTakesCurveShapes)
{
    Rig source;
    editSound (source);
    source.parameters.state.setProperty ("uiDrawerPage", 3, nullptr);
    source.parameters.state.setProperty ("uiZoomPercent", 150, nullptr);
    const auto text = capturePatchXml (source.parts());

    Rig rig;
    rig.parameters.state.setProperty ("uiDrawerPage", 1, nullptr);
    ASSERT_TRUE (applyPatchXml (rig.parts(), text));
    // Applying a patch changes the sound but not the editor: a property the rig already has keeps
    // its own value, here 1 and not 3.
    EXPECT_EQ ((int) rig.parameters.state["uiDrawerPage"], 1);
    EXPECT_EQ ((int) rig.parameters.state["uiZoomPercent"], 150); // not there before: the document's
    EXPECT_EQ (rig.curves.getLfoShape (1).size(), 2u);
    EXPECT_EQ (rig.macros[2], "Wobble");
    EXPECT_EQ (rig.resetRequests, 1);

    // Init patch: a capture of a fresh rig brings an edited one back.
    Rig fresh;
    const auto init = capturePatchXml (fresh.parts());
    // The capture leaves out values at their default, so this works only because a load resets
    // whatever the document does not mention.
    ASSERT_TRUE (applyPatchXml (rig.parts(), init));
    EXPECT_EQ (rig.matrix.getRouteAmount ("lfo2", "lfo1-rate"), 0.0f);
    EXPECT_TRUE (rig.macros[2].isEmpty());
    EXPECT_NEAR (rig.get ("cutoff"), 1.0f, 1e-6f);
}

TEST (StateDocument, EffectParametersOfOtherTypesAreLeftOut)
{
    Rig rig;
    // Slot 1 holds type 1; a parameter of type 2 in the same slot is not saved.
    rig.set ("fx-slot1", 1.5f / 26.0f);
    // Slots count from 0 in this call, so slot 0 belongs to "fx-slot1". The second argument is the
    // effect type: 1.5 / 26 lies in the middle of the second of 26 equal slots, which is type 1.
    const juce::String held = fxSlotParamId (0, 1, 0);
    const juce::String other = fxSlotParamId (0, 2, 0);
    // Moves the value at least 0.4 away from where it stands, whatever the default is. A parameter
    // still at its default is never written, so without this the last check would pass for the
    // wrong reason.
    rig.set (held, rig.parameters.getParameter (held)->getValue() < 0.5f ? 0.9f : 0.1f);
    rig.set (other, rig.parameters.getParameter (other)->getValue() < 0.5f ? 0.9f : 0.1f);
    const auto doc = writeStateDocument (rig.parts());
    EXPECT_NE (doc->getChildByAttribute ("id", held), nullptr);
    EXPECT_EQ (doc->getChildByAttribute ("id", other), nullptr);
}
} // namespace vantorel
