#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korrin;

namespace
{
// The declared length is independent of the text, so that a test can make it lie, and the
// terminator can be left out.
juce::MemoryBlock blobWithText (const juce::String& text, juce::uint32 declaredLength, bool terminate = true)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    // Written little-endian, these are the characters "VC2!".
    out.writeInt (0x21324356);
    out.writeInt ((int) declaredLength);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (terminate)
        out.writeByte (0);
    // Trims the block to the bytes written. The stream may have reserved more, and blob.getSize()
    // has to be exact when the block is returned.
    out.flush();
    return blob;
}

/** A blob around raw bytes, valid UTF-8 or not, with the exact length and no terminator. */
juce::MemoryBlock rawBlob (const char* bytes)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    // The length comes from strlen, so the bytes of a case can't contain a zero.
    out.writeInt ((int) std::strlen (bytes));
    out.write (bytes, std::strlen (bytes));
    out.flush();
    return blob;
}

// The honest form: the length counts UTF-8 bytes, not characters, and leaves out the terminator,
// as saved blobs do.
juce::MemoryBlock blobWithText (const juce::String& text)
{
    return blobWithText (text, (juce::uint32) text.getNumBytesAsUTF8());
}

// The plugin's own values by slot, unrounded; they can differ from the host's for the same slot,
// so tests compare both.
std::vector<float> mirror (const VexiloProcessor& p)
{
    std::vector<float> v;
    for (int i = 0; i < kNumSlots; ++i)
        v.push_back (p.getPluginParameter (i));
    return v;
}

std::vector<float> hostValues (const VexiloProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getValue());
    return v;
}

void restore (VexiloProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}
} // namespace

TEST (State, BlobLayoutOfAFreshInstance)
{
    VexiloProcessor p;
    juce::MemoryBlock blob;
    p.getStateInformation (blob);

    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VexiloState");
    ASSERT_EQ (xml->getNumAttributes(), 39);
    for (int i = 0; i < kFirstOptionalSlot; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), "p" + juce::String (i));
        EXPECT_EQ ((float) xml->getAttributeValue (i).getDoubleValue(), parameterTable()[(size_t) i].defaultValue);
    }
    EXPECT_EQ (xml->getAttributeName (36), "p43"); // CLEAN, named by every state from now on
    EXPECT_EQ (xml->getDoubleAttribute ("p43"), 1.0);
    EXPECT_EQ (xml->getAttributeName (37), "apiKey");
    EXPECT_EQ (xml->getAttributeValue (37), "");
    EXPECT_EQ (xml->getAttributeName (38), "seed");
    EXPECT_EQ (state::readSeed (*xml), p.getSeed());
    EXPECT_EQ (xml->getDoubleAttribute ("p13"), (double) 0.707f);
    EXPECT_EQ (xml->getDoubleAttribute ("p31"), 60.0);
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

TEST (State, AStateWithoutCleanPlaysClassicAndOneThatDoesNotReadFallsBackToIt)
{
    // Every state saved before the setting, and one whose value does not read, plays CLASSIC
    // (the table's default); a value past the range is limited to it.
    const struct
    {
        const char* attribute; // nullptr: none
        float clean;
    } cases[] = { { nullptr, 0.0f }, { "1", 1.0f }, { "0", 0.0f }, { "7", 1.0f }, { "-3", 0.0f }, { "nan", 0.0f },
                  { "inf", 0.0f }, { "clean", 0.0f } };
    for (const auto& c : cases)
    {
        auto xml = juce::parseXML ("<VexiloState p0=\"0.25\"/>");
        if (c.attribute != nullptr)
            xml->setAttribute ("p43", c.attribute);
        VexiloProcessor p;
        restore (p, state::wrap (*xml));
        EXPECT_EQ (p.getPluginParameter (slot::clean), c.clean) << (c.attribute != nullptr ? c.attribute : "none");
        EXPECT_FLOAT_EQ (p.getPluginParameter (slot::amount), 0.25f);
    }
}

// The source is prepared and the target is not, so a restore must work before prepareToPlay. The
// key mixes XML's special characters with multi-byte ones to test both escaping and encoding.
TEST (State, RoundTripIntoASecondInstance)
{
    auto a = test::makePrepared();
    a->setPluginParameter (0, 0.42f);
    a->setPluginParameter (18, 4.0f);
    a->setPluginParameter (33, 1.0f);
    a->setPluginParameter (34, 1.0f);
    a->setPluginParameter (32, -7.5f);
    a->apiKey = juce::String::fromUTF8 ("k\xc3\xa9y <&> \xe2\x82\xac \xf0\x9d\x84\x9e"); // two, three and four bytes

    juce::MemoryBlock blob;
    a->getStateInformation (blob);

    VexiloProcessor b;
    restore (b, blob);
    EXPECT_EQ (mirror (b), mirror (*a));
    EXPECT_EQ (hostValues (b), hostValues (*a));
    EXPECT_EQ (b.apiKey, a->apiKey);
}

TEST (State, TimingSettingsAreSavedOnlyAwayFromTheirDefaults)
{
    auto a = test::makePrepared();
    a->setPluginParameter (slot::smooth, 5.0f);
    a->setPluginParameter (slot::keys, 1.0f);
    juce::MemoryBlock blob;
    a->getStateInformation (blob);
    const auto xml = state::unwrap (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getAttributeName (36), "p36");
    EXPECT_EQ (xml->getAttributeName (37), "p38");
    EXPECT_EQ (xml->getAttributeName (38), "p43");
    EXPECT_EQ (xml->getAttributeName (39), "apiKey");
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("p36"), 5.0);
    EXPECT_FALSE (xml->hasAttribute ("p37") || xml->hasAttribute ("p39"));

    auto b = std::make_unique<VexiloProcessor>();
    restore (*b, blob);
    EXPECT_EQ (mirror (*b), mirror (*a));

    // A state saved before these settings existed restores their defaults.
    juce::MemoryBlock old;
    b = std::make_unique<VexiloProcessor>();
    b->getStateInformation (old);
    restore (*a, old);
    EXPECT_EQ (mirror (*a), mirror (*b));
}

TEST (State, TimingSettingsAreLimitedToTheirRanges)
{
    const struct
    {
        const char* smooth;
        float expected;
    } cases[] = { { "-5", 0.0f }, { "1e9", 20.0f }, { "nan", 0.0f }, { "inf", 0.0f }, { "7.5", 7.5f } };
    // Finite values are clamped, so 1e9 becomes 20, but infinity counts as missing and gives the
    // default 0, not the maximum.
    auto p = std::make_unique<VexiloProcessor>();
    for (const auto& c : cases)
    {
        // Starts from 3, which no case expects, so a restore that did nothing would fail.
        p->setPluginParameter (slot::smooth, 3.0f);
        restore (*p, blobWithText (juce::String ("<VexiloState p36=\"") + c.smooth + "\" p39=\"42\"/>"));
        EXPECT_FLOAT_EQ (p->getPluginParameter (slot::smooth), c.expected) << c.smooth;
        EXPECT_FLOAT_EQ (p->getPluginParameter (slot::grid), 1.0f) << c.smooth;
    }
    // The setter applies the same limits as a restore.
    p->setPluginParameter (slot::smooth, 1e9f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::smooth), 20.0f);
    p->setPluginParameter (slot::exact, -3.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::exact), 0.0f);
}

// Nearly every text carries p0="0.9", which differs from the default, so a blob applied even in
// part would show. A case that hangs or crashes the parser fails the whole run.
TEST (State, MalformedBlobsChangeNothing)
{
    const auto good = blobWithText ("<VexiloState p0=\"0.9\" apiKey=\"x\"/>");
    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    auto zeroLength = good;
    // The second 32-bit word is the length field.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases{
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", badMagic },
        { "zero length", zeroLength },
        { "unparsable", blobWithText ("<<<VexiloState p0=\"0.9\"/>") },
        { "not xml", blobWithText ("hello") },
        { "other tag", blobWithText ("<OtherState p0=\"0.9\"/>") },
        // Text that is no UTF-8: a multi-byte sequence cut off by the end of the text (the
        // parser once read past it) and a stray continuation byte.
        { "cut-off UTF-8", rawBlob ("<VexiloState p0=\"0.9\" apiKey=\"\xe2\x82") },
        { "stray continuation byte", rawBlob ("<VexiloState p0=\"0.9\" apiKey=\"\x82\"/>") },
        // Overlong forms, which JUCE's decoder reads as the ASCII character they spell: a '<'
        // opening an inner processing instruction (the parser never returned), a '&' opening
        // a cut-off reference, and a '<' in three and four bytes. Then a code point beyond
        // U+10FFFF.
        { "overlong processing instruction", rawBlob ("<VexiloState p0=\"0.9\">\xc0\xbc?xmu?> T</VexiloState>") },
        { "overlong reference", rawBlob ("<VexiloState p0=\"0.9\">\xc0\xa6#x2") },
        { "overlong in three bytes", rawBlob ("<VexiloState p0=\"0.9\" apiKey=\"\xe0\x80\xbc\"/>") },
        { "overlong in four bytes", rawBlob ("<VexiloState p0=\"0.9\" apiKey=\"\xf0\x80\x80\xbc\"/>") },
        { "beyond the last code point", rawBlob ("<VexiloState p0=\"0.9\" apiKey=\"\xf4\x90\x80\x80\"/>") },
        // A processing instruction followed by text inside the element: JUCE's parser
        // never returned from it.
        { "inner processing instruction", blobWithText ("<VexiloState p0=\"0.9\"><?\?>T</VexiloState>") },
        { "second declaration", blobWithText ("<?xml version=\"1.0\"?> <VexiloState p0=\"0.9\">x<?a?>T</VexiloState>") },
        // A hexadecimal character reference cut off by the end of the text, in an element's
        // text and in an attribute: JUCE's parser read past the end of the string.
        { "reference at the end of the text", blobWithText ("<VexiloState p0=\"0.9\">&#x2") },
        { "reference at the end of an attribute", blobWithText ("<VexiloState p0=\"0.9\" apiKey=\"&#X") },
        // A name JUCE's parser expands by parsing it again, where the cut-off reference
        // above reads past the end of the expansion.
        { "reference to an unknown entity", blobWithText ("<VexiloState p0=\"0.9\">&<z>&#X;") },
        { "unknown entity", blobWithText ("<VexiloState p0=\"0.9\" apiKey=\"&foo;\"/>") },
        { "too many digits", blobWithText ("<VexiloState p0=\"0.9\" apiKey=\"&#x123456789;\"/>") },
        // Elements nested deeper than the parser's recursion can go on a thread's stack.
        { "deep nest", blobWithText ("<VexiloState p0=\"0.9\">" + juce::String::repeatedString ("<a>", 100000)) },
    };

    for (const auto& [name, blob] : cases)
    {
        VexiloProcessor p;
        // An accepted state without an apiKey clears the key, so this also catches a blob that was
        // taken as valid but empty.
        p.apiKey = "kept";
        const auto before = mirror (p);
        const auto host = hostValues (p);
        restore (p, blob);
        EXPECT_EQ (mirror (p), before) << name;
        EXPECT_EQ (hostValues (p), host) << name;
        EXPECT_EQ (p.apiKey, "kept") << name;
    }
}

// The counterpart of the malformed cases: refusing cut-off or unknown references must not refuse
// complete ones. Hexadecimal, decimal and named forms all count, and `&LT;` shows that names
// ignore case.
TEST (State, CharacterReferencesStillRestore)
{
    VexiloProcessor p;
    restore (p, blobWithText ("<VexiloState p0=\"0.9\" apiKey=\"&#x41;&#X62;&#99;&amp;&LT;&quot;&apos;&gt;\"/>"));
    EXPECT_EQ (p.apiKey, "Abc&<\"'>");
    EXPECT_FLOAT_EQ (p.getPluginParameter (0), 0.9f);
}

// Only inner processing instructions and extreme nesting are refused. A leading declaration,
// comments and a few child elements remain valid.
TEST (State, CommentsAndChildElementsStillRestore)
{
    VexiloProcessor p;
    restore (p,
             blobWithText ("<?xml version=\"1.0\"?><!-- saved --><VexiloState p0=\"0.9\"><a><b/></a><!-- x --></VexiloState>"));
    EXPECT_FLOAT_EQ (p.getPluginParameter (0), 0.9f);
}

TEST (State, LengthFieldIsLimitedToTheBytesPresent)
{
    // The text has 23 bytes and no terminator, so reading must stop at the end of the block. The
    // last value would be -1 as a signed int, which a signed comparison would let through or
    // refuse wrongly.
    for (juce::uint32 declared : { 1000u, 0x7fffffffu, 0xffffffffu })
    {
        VexiloProcessor p;
        restore (p, blobWithText ("<VexiloState p0=\"0.9\"/>", declared, false));
        EXPECT_FLOAT_EQ (p.getPluginParameter (0), 0.9f) << declared;
    }
}

TEST (State, PartialAndOddAttributes)
{
    VexiloProcessor p;
    p.apiKey = "old";
    p.setPluginParameter (0, 0.3f);
    // The tag name is matched without regard to case, the attribute names exactly.
    restore (p, blobWithText ("<vexilostate p12=\"440\" p18=\"3.7\" p5=\"abc\" p33=\"1\" P0=\"1\" p00=\"1\"/>"));

    EXPECT_FLOAT_EQ (p.getPluginParameter (12), 440.0f);
    EXPECT_FLOAT_EQ (p.getPluginParameter (18), 3.7f);
    // The plugin keeps 3.7 while the host's integer parameter holds 3.
    EXPECT_EQ (static_cast<juce::AudioParameterInt*> (p.getHostParameter (18))->get(), 3);
    // Text that is no number reads as 0. The plugin's value takes it as it is, while the host
    // parameter limits it to its minimum of 20.
    EXPECT_FLOAT_EQ (p.getPluginParameter (5), 0.0f);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioParameterFloat*> (p.getHostParameter (5))->get(), 20.0f);
    EXPECT_FLOAT_EQ (p.getPluginParameter (33), 1.0f);
    EXPECT_FLOAT_EQ (p.getPluginParameter (0), 0.3f); // "P0" and "p00" are not "p0"
    // An absent key clears the old one; it is not kept as an absent p0 is.
    EXPECT_EQ (p.apiKey, "");
}

// One bad attribute is skipped on its own: p1 is still applied. 1e999 is too large for a double
// and reads as infinity, so it belongs here too.
TEST (State, NonFiniteAttributesAreTreatedAsMissing)
{
    auto p = test::makePrepared();
    restore (*p, blobWithText ("<VexiloState p12=\"nan\" p13=\"inf\" p4=\"-inf\" p0=\"1e999\" p1=\"2\"/>"));
    EXPECT_FLOAT_EQ (p->getPluginParameter (12), 1000.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (13), 0.707f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (4), 200.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (0), 0.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (1), 2.0f);

    // An exponent too long for JUCE's reader (it wraps): whatever it reads stays finite.
    restore (*p, blobWithText ("<VexiloState p3=\"1e36666666666666666666\" p5=\"-1e-36666666666666666\"/>"));
    EXPECT_TRUE (std::isfinite (p->getPluginParameter (3)));
    EXPECT_TRUE (std::isfinite (p->getPluginParameter (5)));

    // The filters keep producing finite output.
    p->setPluginParameter (33, 1.0f);
    auto out = test::process (*p, { test::noise (4096, 3), test::noise (4096, 4) });
    for (auto v : out[0])
        ASSERT_TRUE (std::isfinite (v));
}

// On a prepared processor a restore leaves the side EQ design marked as pending. One that was
// never prepared must not be marked. Both flags are read before any block is processed.
TEST (State, RestoreWhilePreparedRecomputesTheDesigns)
{
    auto p = test::makePrepared();
    restore (*p, blobWithText ("<VexiloState p12=\"300\" p8=\"1\"/>"));
    EXPECT_TRUE (p->sideEQDesignPending());

    VexiloProcessor idle;
    restore (idle, blobWithText ("<VexiloState p8=\"1\"/>"));
    EXPECT_FALSE (idle.sideEQDesignPending());
}
