#include "state/BoundedXml.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using namespace vantorel;

juce::String nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return juce::String (text);
}

TEST (BoundedXml, BrokenAndHostileDocumentsGiveNothing)
{
    const juce::String cases[] = {
        "",
        "   ",
        "not xml at all",
        "<VANTORELPATCH name=\"cut",
        "<VANTORELPATCH name=\"cut\"", // JUCE's parser alone accepts these two
        "<PARAMS",
        "<r><!-- open comment",
        "<r/></r>",
        "<VANTORELPATCH><STATE><PARAMS>",
        "<<<>>>&&&",
        nested (100000),
        nested (maximumXmlNesting + 1),
        // Entities declared in a DOCTYPE are expanded by the parser (recursively, and from files).
        "<! DOCTYPE r [<! ENTITY a \"aaaaaaaaaa\"><! ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r "
        "v=\"&b;\"/>",
        "<! DOCTYPE r [<! ENTITY self \"&self;\">]><r>&self;</r>",
        "<! DOCTYPE r SYSTEM \"/etc/passwd\"><r>&x;</r>",
        // A processing instruction followed by text inside an element hangs JUCE's parser.
        "<r><?p?>text</r>",
        "<r>text<?p?>\r\n:</r>",
        "<r><s/><?p x?>t<s/></r>",
        // After a broken attribute JUCE reads the rest as elements: unbounded recursion.
        "<r><a x\"" + juce::String::repeatedString ("<b>", 2000) + "\"/></r>",
        "<r><a x=1 " + juce::String::repeatedString ("<b>", 2000) + "/></r>",
        // Markup outside the subset we write.
        "<a></b>",
        "<r a=\"1\"b=\"2\"/>",
        "< r/>",
        "<r/>trailing text",
        "<r>&nbsp;</r>",
        "<r v=\"&amp\"/>",
        "<r>&#0;</r>",
        "<r>&#1114112;</r>",
        "<r>&#xD800;</r>",
        "<r>&#x;</r>",
        "<r><!other></r>",
    };

    for (const auto& text : cases)
        EXPECT_EQ (parseBoundedXml (text), nullptr) << text.substring (0, 60);

    // A last multi-byte sequence cut short: JUCE's iterators would step over the terminator.
    for (const char* bytes : { "<r>\xc3", "<r a=\"\xe2\x82\"/>", "<r>\x85\xf4</r>" })
        EXPECT_EQ (parseBoundedXml (juce::String::fromUTF8 (bytes, (int) std::strlen (bytes))), nullptr) << bytes;
}

TEST (BoundedXml, OrdinaryDocumentsParse)
{
    EXPECT_NE (parseBoundedXml (nested (maximumXmlNesting)), nullptr);

    // Markup inside values, comments, CDATA and declarations does not count as nesting.
    const auto xml = parseBoundedXml ("<?xml version=\"1.0\"?>\r\n<?other instruction?><!-- <a><a><a> -->"
                                      "<r v=\"&lt;b&gt; /> <c>\" w='x>y'><s/><s />"
                                      "<t><![CDATA[<a><a>]]></t></r>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("v"), "<b> /> <c>");
    EXPECT_EQ (xml->getNumChildElements(), 3);

    // References, non-ASCII text, comments and instructions after the root.
    const auto refs = parseBoundedXml (juce::String::fromUTF8 ("<r a=\"&#233;&#x1F600;&quot;&apos;\" b = 'x'>"
                                                               "caf\xc3\xa9 &amp; &lt;t&gt;<!-- c --></r >\r\n"
                                                               "<!-- after --><?after?>\r\n"));
    ASSERT_NE (refs, nullptr);
    EXPECT_EQ (refs->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x98\x80\"'"));
    EXPECT_EQ (refs->getAllSubText(), juce::String::fromUTF8 ("caf\xc3\xa9 & <t>"));
}

TEST (BoundedXml, FilesAreReadWithinTheSizeLimit)
{
    const auto folder = vantorel::test::temporaryHome().getChildFile ("xml-files");
    folder.createDirectory();

    const auto good = vantorel::test::writeFile (folder.getChildFile ("good.xml"), "<r a=\"1\"/>");
    ASSERT_NE (parseBoundedXmlFile (good), nullptr);

    // UTF-16 with a byte-order mark decodes as well.
    const auto utf16 = folder.getChildFile ("utf16.xml");
    utf16.replaceWithText ("<r a=\"2\"/>", true, true, nullptr);
    const auto fromUtf16 = parseBoundedXmlFile (utf16);
    ASSERT_NE (fromUtf16, nullptr);
    EXPECT_EQ (fromUtf16->getIntAttribute ("a"), 2);

    // Bytes that are not UTF-8 are refused as they stand, not as decoding would mend them.
    for (const auto* bytes : { "<r a=\"\xff\"/>", "<r><!--\xff\xff--></r>", "<r/><!--\xf0" })
    {
        const auto broken = folder.getChildFile ("broken.xml");
        ASSERT_TRUE (broken.replaceWithData (bytes, std::strlen (bytes)));
        EXPECT_EQ (parseBoundedXmlFile (broken), nullptr) << bytes;
    }

    const auto huge = folder.getChildFile ("huge.xml");
    {
        juce::FileOutputStream out (huge);
        out.writeText ("<r>", false, false, nullptr);
        juce::MemoryBlock filler ((size_t)maximumXmlFileBytes, false);
        filler.fillWith ('x');
        out.write (filler.getData(), filler.getSize());
        out.writeText ("</r>", false, false, nullptr);
    }
    EXPECT_EQ (parseBoundedXmlFile (huge), nullptr);
    EXPECT_EQ (parseBoundedXmlFile (folder.getChildFile ("missing.xml")), nullptr);
    EXPECT_EQ (parseBoundedXmlFile (folder), nullptr);

    folder.deleteRecursively();
}
} // namespace
