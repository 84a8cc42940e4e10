/*
 * Tests reading the display names of copied items out of a pasteboard archive, and the plist
 * limits that guard that reading. Each unarchiver test builds a keyed archive with ArchiveBuilder,
 * wraps it with copyOf and pasteboardData, and hands the bytes to
 * FCPXClippingUnarchiver::createWithData, which gives no unarchiver for data of the wrong shape.
 * The expected names come first from the user info's copied sources and then from the top-level
 * objects, each list in its own order. The PropertyListLimits tests feed hand-built binary plists
 * from RawBinaryPlist to PropertyList::parse to check the depth, cycle, expansion and table
 * checks.
 */
#include <gtest/gtest.h>

#include "app/model/FCPXClippingUnarchiver.h"
#include "app/model/PropertyList.h"
#include "app/model/PropertyListFixtures.h"
#include "app/model/PropertyListLimits.h"

namespace Quillbox::Testing {
namespace {

using Names = std::vector<std::string>;

// The root dictionary of a copy: user info listing `sources`, and `objects`.
std::vector<std::uint8_t> copyOf(ArchiveBuilder& archive, const std::vector<std::uint64_t>& sources,
                                 const std::vector<std::uint64_t>& objects, bool binary = true) {
    // Nests the sources as userInfo, then copiedItemsPasteboardInfo, then
    // nonAudioComponentSources; the objects array sits beside userInfo in the root dictionary.
    const auto copied = archive.dictionary(
        {{archive.string("nonAudioComponentSources"), archive.array(sources, "NSMutableArray")}});
    const auto userInfo =
        archive.dictionary({{archive.string("copiedItemsPasteboardInfo"), copied}});
    const auto root = archive.dictionary({{archive.string("userInfo"), userInfo},
                                          {archive.string("objects"), archive.array(objects)}},
                                         "NSMutableDictionary");
    // The same binary flag picks the archive's encoding and is passed on to pasteboardData, so
    // both encodings go through the same wrapping.
    return pasteboardData(archive.bytes(root, binary), binary);
}

Names namesOf(const std::vector<std::uint8_t>& data) {
    const auto unarchiver = FCPXClippingUnarchiver::createWithData(data);
    // A refused archive yields the single entry <no unarchiver>, which no expected list contains,
    // so a refusal can never pass as an empty list of names.
    return unarchiver ? unarchiver->displayNames() : Names{"<no unarchiver>"};
}

// An object of an unknown class, which decodes as a dictionary of its NS.keys and NS.objects.
std::uint64_t effect(ArchiveBuilder& archive, const char* key, std::uint64_t paths) {
    // Only the one key given is set, and its value is an array of file paths.
    return archive.dictionary({{archive.string(key), paths}}, "FFEffectPasteboardItem");
}

TEST(FCPXClippingUnarchiverTest, NamesComeFromTheUserInfoThenTheObjectsInOrder) {
    // The same archive is checked as binary and as XML, and the failure message names the
    // encoding.
    for (const bool binary : {true, false}) {
        ArchiveBuilder archive;
        const auto component = archive.object("FFAnchoredMediaComponent",
                                              {{"displayName", archive.string("Interview A")}});
        const auto collection =
            archive.object("FFAnchoredCollection", {{"displayName", archive.string("B-Roll")}});
        const auto sequence =
            archive.object("FFAnchoredSequence", {{"displayName", archive.string("Main Edit")}});
        const auto range = archive.object("FigTimeRangeAndObject", {{"object", sequence}});
        // A title's name is the last path component without its extension: /Titles/Lower
        // Third.moti gives Lower Third.
        const auto title = effect(archive, "effect.video.title",
                                  archive.array({archive.string("/Titles/Lower Third.moti")}));
        // Only the first path counts, so /ignored.motn adds no name.
        const auto generator = effect(archive, "effect.video.generator",
                                      archive.array({archive.string("/Generators/Color Board.motn"),
                                                     archive.string("/ignored.motn")}));
        // Sources come before objects, and a FigTimeRangeAndObject contributes the name of the
        // sequence it wraps.
        EXPECT_EQ(
            namesOf(copyOf(archive, {component, collection}, {range, title, generator}, binary)),
            (Names{"Interview A", "B-Roll", "Main Edit", "Lower Third", "Color Board"}))
            << (binary ? "binary" : "XML");
    }
}

TEST(FCPXClippingUnarchiverTest, ObjectsThatDoNotFitGiveNoName) {
    ArchiveBuilder archive;
    // One number object, reused as a displayName, as a path and as a bare object; none of these
    // uses yields a name.
    const auto number = archive.add(plist_new_uint(7));
    const auto namedByNumber = archive.object("FFAnchoredCollection", {{"displayName", number}});
    const auto unnamedComponent = archive.object("FFAnchoredMediaComponent", {});
    // FFAnchoredClip is not one of the classes named from the sources, even with a string
    // displayName.
    const auto otherRecord =
        archive.object("FFAnchoredClip", {{"displayName", archive.string("x")}});
    // A time range yields a name only through a wrapped FFAnchoredSequence, so a collection inside
    // it is ignored.
    const auto rangeOfCollection = archive.object(
        "FigTimeRangeAndObject",
        {{"object", archive.object("FFAnchoredCollection",
                                   {{"displayName", archive.string("Not a sequence")}})}});
    // Only the first path is looked at, so the string after the number does not produce a name.
    const auto pathNotString =
        effect(archive, "effect.video.title", archive.array({number, archive.string("/a.moti")}));
    const auto emptyPaths = effect(archive, "effect.video.title", archive.array({}));
    // Both keys are present, the title's path is a number and the generator's a valid string; the
    // empty result shows the generator path is not used here.
    const auto titleWins =
        archive.dictionary({{archive.string("effect.video.title"), archive.array({number})},
                            {archive.string("effect.video.generator"),
                             archive.array({archive.string("/Generator.motn")})}});
    EXPECT_EQ(namesOf(copyOf(archive, {namedByNumber, unnamedComponent, otherRecord},
                             {rangeOfCollection, pathNotString, emptyPaths, titleWins, number})),
              Names{});
}

TEST(FCPXClippingUnarchiverTest, ANameInBothListsIsListedTwice) {
    ArchiveBuilder archive;
    // One string object is shared by both records.
    const auto name = archive.string("Same");
    const auto sequence = archive.object("FFAnchoredSequence", {{"displayName", name}});
    const auto collection = archive.object("FFAnchoredCollection", {{"displayName", name}});
    // Names are not deduplicated: the same string, reached once from the sources and once through
    // a time range, is listed twice.
    EXPECT_EQ(namesOf(copyOf(archive, {collection},
                             {archive.object("FigTimeRangeAndObject", {{"object", sequence}})})),
              (Names{"Same", "Same"}));
}

TEST(FCPXClippingUnarchiverTest, DataOfAnotherShapeGivesNoUnarchiver) {
    ArchiveBuilder archive;
    const auto goodArchive = archive.bytes(archive.dictionary({}));
    const auto arrayRoot = ArchiveBuilder().bytes(0);
    // Refused shapes, in order: no bytes, bytes that are no plist, a valid archive under a key
    // other than ffpasteboardobject, a string instead of data under ffpasteboardobject, a plist
    // whose root is an array, wrapped bytes that are no plist, an archive from an empty builder
    // with top object 0, and an archive whose $objects table is empty.
    std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'l', 'i', 's', 't'},
        plistBytes(plistDict({{"other", plistData(goodArchive)}})),
        plistBytes(plistDict({{"ffpasteboardobject", plist_new_string("not data")}})),
        plistBytes(plist_new_array()),
        pasteboardData({'x'}),
        pasteboardData(arrayRoot),
        pasteboardData(plistBytes(plistDict({{"$objects", plist_new_array()}}))),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The case index in the message tells which shape was wrongly accepted.
        EXPECT_FALSE(FCPXClippingUnarchiver::createWithData(cases[i])) << "case " << i;
    }
    // A root that is an empty dictionary is accepted, because lacking userInfo and objects only
    // leads to no names.
    EXPECT_TRUE(FCPXClippingUnarchiver::createWithData(pasteboardData(goodArchive)));
}

TEST(FCPXClippingUnarchiverTest, CyclesAndBrokenReferencesOnlyLoseNames) {
    ArchiveBuilder archive;
    // The root refers to itself as its user info and holds references past the table's end.
    const auto rootUID = 1 + 5;  // after the strings and the class added below
    const auto userInfoKey = archive.string("userInfo");
    const auto objectsKey = archive.string("objects");
    const auto missing = archive.string("placeholder");
    archive.classNamed("NSDictionary");
    archive.classNamed("NSArray");
    const auto root = archive.dictionary({{userInfoKey, rootUID}, {objectsKey, rootUID + 1}});
    // Checks the predicted UID, so a change in how ArchiveBuilder numbers objects stops the test
    // instead of pointing the root at some other object.
    ASSERT_EQ(root, static_cast<std::uint64_t>(rootUID));
    // The objects array holds itself, a UID far past the table's end and a plain string, and none
    // of them may loop or yield a name.
    const auto objects = archive.array({rootUID + 1, 999999, missing});
    ASSERT_EQ(objects, static_cast<std::uint64_t>(rootUID + 1));
    // Names{} also shows the archive was accepted, since a refusal would give <no unarchiver>.
    EXPECT_EQ(namesOf(pasteboardData(archive.bytes(root))), Names{});
}

TEST(PropertyListLimitsTest, DeepNestingCyclesAndExpansionAreRefusedQuickly) {
    // 100,000 arrays, each holding the next: 1.3 MB that would overflow a recursive parser.
    RawBinaryPlist deep;
    constexpr std::uint32_t kDepth = 100'000;
    for (std::uint32_t i = 0; i < kDepth; ++i) {
        // Object i holds only object i+1 and the last is empty, so the chain has no cycle and each
        // object is referenced once.
        deep.add(i + 1 < kDepth ? RawBinaryPlist::array({i + 1}) : RawBinaryPlist::array({}));
    }
    // An array that holds itself.
    RawBinaryPlist cycle;
    cycle.add(RawBinaryPlist::array({0}));
    // 40 levels of arrays that each hold the next level twice: 2^40 nodes once expanded.
    RawBinaryPlist expansion;
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Object i refers to object i+1 twice, so the table holds 41 objects while expanding them
        // would visit 2^40 leaves.
        expansion.add(RawBinaryPlist::array({i + 1, i + 1}));
    }
    expansion.add(RawBinaryPlist::string("leaf"));
    // Each refusal is checked three ways: by the plist parser, by the unarchiver given the plist
    // itself, and by the unarchiver given it inside pasteboard data, so the limits also hold for
    // the nested archive.
    for (const auto& data : {deep.bytes(0), cycle.bytes(0), expansion.bytes(0)}) {
        EXPECT_FALSE(PropertyList::parse(data));
        EXPECT_FALSE(FCPXClippingUnarchiver::createWithData(data));
        EXPECT_FALSE(FCPXClippingUnarchiver::createWithData(pasteboardData(data)));
    }
}

TEST(PropertyListLimitsTest, NestingIsAllowedUpToTheLimit) {
    // Exactly kMaxDepth nested arrays and one more: only the first is allowed, by both the binary
    // and the XML reader.
    for (const std::size_t depth :
         {PropertyListLimits::kMaxDepth, PropertyListLimits::kMaxDepth + 1}) {
        RawBinaryPlist binary;
        std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        for (std::uint32_t i = 0; i < depth; ++i) {
            // Array i holds array i+1, so depth arrays are nested, matching the depth open tags in
            // the XML.
            binary.add(i + 1 < depth ? RawBinaryPlist::array({i + 1}) : RawBinaryPlist::array({}));
            xml += "<array>";
        }
        for (std::uint32_t i = 0; i < depth; ++i) {
            xml += "</array>";
        }
        xml += "</plist>";
        const bool allowed = depth <= PropertyListLimits::kMaxDepth;
        EXPECT_EQ(PropertyList::parse(binary.bytes(0)).has_value(), allowed) << depth;
        EXPECT_EQ(
            PropertyList::parse(std::vector<std::uint8_t>(xml.begin(), xml.end())).has_value(),
            allowed)
            << depth;
    }
}

TEST(PropertyListLimitsTest, BrokenTablesAreRefused) {
    RawBinaryPlist sound;
    sound.add(RawBinaryPlist::array({1}));
    sound.add(RawBinaryPlist::string("x"));
    const auto good = sound.bytes(0);
    ASSERT_TRUE(PropertyListLimits::isAcceptableBinary(good));
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    // The binary plist trailer is the last 32 bytes. Byte 6 is the offset size and byte 7 the
    // reference size. Bytes 8 to 15 are the object count, 16 to 23 the top object and 24 to 31 the
    // offset table's position, all big-endian, so +15 and +23 are the low bytes of count and top.
    const std::size_t trailer = good.size() - 32;
    // Offsets from 8 skip the bplist00 header. As RawBinaryPlist lays this plist out, 8+4 is the
    // last byte of the array's reference and 8+5 the string's marker. 0x5E claims a 14-byte ASCII
    // string, and no type uses the 0x7 marker nibble.
    const std::vector<Damage> damages = {
        {"offset size 0", trailer + 6, 0},        {"reference size 9", trailer + 7, 9},
        {"no objects", trailer + 15, 0},          {"top object beyond the table", trailer + 23, 5},
        {"reference beyond the table", 8 + 4, 7}, {"string longer than the data", 8 + 5, 0x5E},
        {"unknown marker", 8 + 5, 0x70},
    };
    for (const auto& damage : damages) {
        auto data = good;
        // Each damage goes into a fresh copy of the sound bytes, so only one fault is present at a
        // time.
        data[damage.offset] = damage.value;
        EXPECT_FALSE(PropertyListLimits::isAcceptableBinary(data)) << damage.what;
        EXPECT_FALSE(PropertyList::parse(data)) << damage.what;
    }
    auto truncated = good;
    // Dropping the last byte shifts what is read as the 32-byte trailer by one.
    truncated.resize(good.size() - 1);
    EXPECT_FALSE(PropertyList::parse(truncated));
}

}  // namespace
}  // namespace Quillbox::Testing
