/*
 * Times sounds and edited copies of them, and turns the differences in speed into shares of render
 * time. printCosts picks the sounds, parses each one's state and times it with speedOf; for a
 * sound that is slow enough, variantsOf builds the edited copies and each goes through speedOf in
 * turn. Each copy starts from the untouched state, so the shares overlap and need not add up to
 * 100%. Timing runs one sound after another on the calling thread, so the measurements do not
 * compete with each other.
 */
#include "BankCosts.h"
#include "BankAudition.h"

#include "state/FactoryInstaller.h"

#include <iostream>

// Where a factory sound's render time goes: the sound at 8 held voices, then the same sound with
// one cost taken away at a time (all effects, each effect slot, each extra source, a filter
// model, the noise type, unison, every modulation route, each route). The differences show what
// a recipe pays for.

namespace vantorel::bankgen
{
namespace
{
namespace audition = vantorel::bankaudition;

// Accepts a state whose root is PARAMS or one that holds it as a direct child. The pointer leads
// into the caller's tree, so an edit through it changes that tree.
juce::XmlElement* paramsOf (juce::XmlElement& state)
{
    return state.hasTagName ("PARAMS") ? &state : state.getChildByName ("PARAMS");
}

// Linear search for the first PARAM with this id; null when the state does not list it. The tree
// keeps ownership.
juce::XmlElement* param (juce::XmlElement& params, const juce::String& id)
{
    for (auto* p : params.getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == id)
            return p;
    return nullptr;
}

// A switch the state does not list counts as off. A true result therefore also proves that the
// element exists, which the edits in variantsOf rely on.
bool isOn (juce::XmlElement& params, const juce::String& id)
{
    auto* p = param (params, id);
    return p != nullptr && p->getDoubleAttribute ("value") > 0.5;
}

// Slots count from 1: slot 3 gives "fx-slot3-on".
juce::String slotOn (int slot)
{
    return "fx-slot" + juce::String (slot) + "-on";
}

juce::XmlElement* matrixOf (juce::XmlElement& params)
{
    return params.getChildByName ("MOD_MATRIX");
}

// Every call loads the state into a new processor, so no voices or effect tails of an earlier
// variant reach this timing. Each take lasts half a second and the fastest counts.
double speedOf (const juce::XmlElement& state, int takes)
{
    auto processor = audition::makeProcessor();
    processor->applyPatchXml (state.toString());
    return audition::realtimeFactor (*processor, 8, 0.5, takes);
}

struct Variant
{
    juce::String label;
    std::unique_ptr<juce::XmlElement> state;
};

std::vector<Variant> variantsOf (const juce::XmlElement& original)
{
    std::vector<Variant> variants;
    // Deep-copies the original before the change, so variants never build on one another. The
    // change runs at once, inside this call.
    const auto add = [&] (const juce::String& label, auto change) {
        auto copy = std::make_unique<juce::XmlElement> (original);
        if (auto* params = paramsOf (*copy))
            change (*params);
        variants.push_back ({label, std::move (copy)});
    };

    // A copy that is only read, to find out which parts are in use; the lookups need a non-const
    // tree. Each change looks its element up again in its own copy, as pointers into this one
    // would edit the wrong tree.
    auto scratch = std::make_unique<juce::XmlElement> (original);
    auto& params = *paramsOf (*scratch);

    add ("no effects", [] (juce::XmlElement& p) {
        for (int slot = 1; slot <= 6; ++slot)
            if (auto* on = param (p, slotOn (slot)))
                on->setAttribute ("value", 0.0);
    });
    for (int slot = 1; slot <= 6; ++slot)
        if (isOn (params, slotOn (slot)))
        {
            const auto* type = param (params, "fx-slot" + juce::String (slot));
            add ("no slot " + juce::String (slot) + " " + (type != nullptr ? type->getStringAttribute ("choice") : "?"),
                 [slot] (juce::XmlElement& p) { param (p, slotOn (slot))->setAttribute ("value", 0.0); });
        }
    for (const auto* source : {"osc2-on", "osc3-on", "sub-on", "noise-on", "noise2-on", "noise3-on"})
        if (isOn (params, source))
            add (juce::String ("no ") + juce::String (source).upToFirstOccurrenceOf ("-", false, false),
                 [source] (juce::XmlElement& p) { param (p, source)->setAttribute ("value", 0.0); });
    // The filter stays in the path, so this shows what the model costs beyond LP, not what the
    // whole filter costs.
    for (const auto* type : {"filter-type", "filter2-type", "filter3-type"})
        if (auto* model = param (params, type); model != nullptr && model->getStringAttribute ("choice") != "LP")
            add (juce::String (type).upToFirstOccurrenceOf ("-", false, false) + " " + model->getStringAttribute ("choice")
                     + " as LP",
                 [type] (juce::XmlElement& p) { param (p, type)->setAttribute ("choice", "LP"); });
    // Every noise type costs about the same; the layer itself is what costs (see "no noise").
    if (auto* noise = param (params, "noise-type"); isOn (params, "noise-on") && noise != nullptr
                                                    && noise->getStringAttribute ("choice") != "White")
        add ("noise " + noise->getStringAttribute ("choice") + " as White",
             [] (juce::XmlElement& p) { param (p, "noise-type")->setAttribute ("choice", "White"); });
    add ("unison 1", [] (juce::XmlElement& p) {
        for (auto* child : p.getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            if (id.endsWith ("-unison") || id == "unison-voices")
            {
                // The number goes with the old choice, so the element cannot hold two different
                // voice counts.
                child->removeAttribute ("value");
                child->setAttribute ("choice", "1");
            }
        }
    });
    if (auto* matrix = matrixOf (params))
    {
        add ("no routes", [] (juce::XmlElement& p) {
            if (auto* m = matrixOf (p))
                m->deleteAllChildElements();
        });
        int index = 0;
        for (auto* route : matrix->getChildWithTagNameIterator ("ROUTE"))
        {
            // Routes are told apart by position, since two may share the same source and dest. The
            // position matches while the matrix holds only ROUTE elements.
            add ("no route " + route->getStringAttribute ("source") + " > " + route->getStringAttribute ("dest"),
                 [index] (juce::XmlElement& p) {
                     if (auto* m = matrixOf (p))
                         m->removeChildElement (m->getChildElement (index), true);
                 });
            ++index;
        }
    }
    return variants;
}

// The patch files of a folder (the generator's output before it is built in), or the bank
// embedded in this build.
std::vector<FactorySound> soundsFrom (const juce::String& folder)
{
    if (folder.isEmpty())
        return patchstorage::factorySounds();
    std::vector<FactorySound> sounds;
    // Relative to the working directory, without subfolders. A file that does not parse as XML is
    // left out.
    for (const auto& file : juce::File::getCurrentWorkingDirectory().getChildFile (folder)
                                .findChildFiles (juce::File::findFiles, false, "*.vantorelpatch"))
    {
        const auto text = file.loadFileAsString();
        if (const auto root = juce::parseXML (text))
            sounds.push_back ({root->getStringAttribute ("path"), root->getStringAttribute ("name"), text});
    }
    // Directory listings come in no promised order; sorting gives repeated runs the same sequence.
    std::sort (sounds.begin(), sounds.end(), [] (const auto& a, const auto& b) { return a.path + a.name < b.path + b.name; });
    return sounds;
}
} // namespace

int printCosts (const juce::String& folder, const juce::String& only, double below, int takes, bool variants)
{
    for (const auto& sound : soundsFrom (folder))
    {
        const auto full = sound.path + "/" + sound.name;
        if (only.isNotEmpty() && ! sound.name.startsWith (only) && ! sound.path.contains (only))
            continue;
        const auto state = juce::parseXML (audition::stateOfPatchText (sound.text));
        if (state == nullptr)
            continue;
        double base = speedOf (*state, takes);
        // The limit applies to the first reading only. With a limit of 20, a sound read at 19 and
        // then at 21 is still printed, as 21.0x.
        if (base >= below)
            continue;
        // A shared machine makes single figures move: the base is measured twice.
        base = std::max (base, speedOf (*state, takes));
        std::cout << full << ": " << juce::String (base, 1) << "x\n";
        if (! variants)
            continue;
        for (const auto& v : variantsOf (*state))
        {
            // Time per second of sound is 1 / speed, so the saving relative to the full sound is 1
            // - base / speed. A base of 15x and a variant at 20x give 25%; a variant that reads
            // slower, at 12x, gives -25%.
            const double speed = speedOf (*v.state, takes);
            // The share of the render time the removed part costs.
            const double share = 100.0 * (1.0 - base / speed);
            std::cout << "    " << juce::String (speed, 1).paddedLeft (' ', 6) << "x  " << juce::String ((int)share).paddedLeft (' ', 4)
                      << "%  " << v.label << "\n";
        }
        std::cout << std::flush;
    }
    return 0;
}
} // namespace vantorel::bankgen
