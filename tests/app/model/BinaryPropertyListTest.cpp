/*
 * Checks the binary property list reader in two ways. The first test builds lists with libplist,
 * turns them into bytes, parses those bytes with both libplist and PropertyList::parse, and
 * compares the two trees node by node. The second test assembles a small binary list with
 * RawBinaryPlist and checks it reads correctly. It then overwrites one byte at a time and checks
 * which objects turn Invalid, reading every object every way after each change. Finally, it checks
 * that a list cut short by one byte, or one whose trailer counts no objects, does not open.
 */
#include "app/model/BinaryPropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstring>
#include <string>
#include <vector>

#include "PropertyListFixtures.h"
#include "app/model/PropertyList.h"

namespace {

using Quillbox::BinaryPropertyList;
using Quillbox::PropertyList;
using Quillbox::Testing::plistBytes;
using Quillbox::Testing::plistDict;
using Quillbox::Testing::RawBinaryPlist;
using Kind = BinaryPropertyList::Kind;

// Compares what our reader gives for `node` with libplist's tree of the same bytes, all the way
// down (the fixtures are small and shallow). `path` names the place for failure messages.
void expectSame(PropertyList::Node node, plist_t expected, const std::string& path) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(node.exists());
    // Each kind test must match exactly in both directions. For example, a libplist date is none
    // of the listed types, so its node must read as neither scalar, string nor data.
    const plist_type type = plist_get_node_type(expected);
    EXPECT_EQ(node.isDictionary(), type == PLIST_DICT);
    EXPECT_EQ(node.isArray(), type == PLIST_ARRAY);
    EXPECT_EQ(node.isScalar(), type == PLIST_UINT || type == PLIST_REAL || type == PLIST_BOOLEAN);
    EXPECT_EQ(node.string().has_value(), type == PLIST_STRING);
    EXPECT_EQ(node.data().has_value(), type == PLIST_DATA);
    switch (type) {
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(expected, &length);
            EXPECT_EQ(node.string(), std::string_view(text, length));
            break;
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(expected, &length);
            const auto data = node.data();
            ASSERT_TRUE(data);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data()), data->size()),
                      std::string(bytes, length));
            break;
        }
        // libplist keeps UIDs as a separate node type, and our reader must give the same number
        // through uid().
        case PLIST_UID: {
            std::uint64_t value = 0;
            plist_get_uid_val(expected, &value);
            EXPECT_EQ(node.uid(), value);
            break;
        }
        case PLIST_ARRAY: {
            const std::uint32_t size = plist_array_get_size(expected);
            ASSERT_EQ(node.size(), size);
            const auto elements = node.elements();
            ASSERT_EQ(elements.size(), size);
            // Each element is checked twice, through elements() and through operator[], so the two
            // ways of reaching a child must agree.
            for (std::uint32_t i = 0; i < size; ++i) {
                const std::string where = path + "[" + std::to_string(i) + "]";
                expectSame(elements[i], plist_array_get_item(expected, i), where);
                expectSame(node[i], plist_array_get_item(expected, i), where);
            }
            // Indexing at the size, one past the last element, must yield a node that does not
            // exist.
            EXPECT_FALSE(node[std::size_t{size}].exists());
            break;
        }
        case PLIST_DICT: {
            // plist_dict_next_item hands back a malloc'd copy of each key and a null key once the
            // entries run out. Each key, and the iterator itself, is freed here with std::free.
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(expected, &iterator);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(expected, iterator, &key, &value);
                if (!key) {
                    break;
                }
                expectSame(node[key], value, path + "." + key);
                std::free(key);
            }
            std::free(iterator);
            EXPECT_FALSE(node["no such key"].exists());
            // A dictionary reads as a UID only when its single entry is "CF$UID" holding an
            // unsigned integer. The "not a reference" fixture, whose value is a string, must
            // therefore give no UID.
            plist_t number = plist_dict_get_item(expected, "CF$UID");
            EXPECT_EQ(node.uid().has_value(), plist_dict_get_size(expected) == 1 && number &&
                                                  plist_get_node_type(number) == PLIST_UINT);
            break;
        }
        default:
            break;
    }
}

// The array takes ownership of each appended element, so freeing the root releases the whole tree.
plist_t arrayOf(std::vector<plist_t> elements) {
    plist_t array = plist_new_array();
    for (plist_t element : elements) {
        plist_array_append_item(array, element);
    }
    return array;
}

TEST(BinaryPropertyListTest, ReadsWhatLibplistReadsFromTheSameBytes) {
    struct Case {
        const char* what;
        plist_t (*make)();
    };
    const std::vector<Case> cases = {
        {"ASCII, UTF-16 and empty strings",
         [] {
             return arrayOf({plist_new_string("plain"), plist_new_string("caf\u00e9 \u4e2d\u6587"),
                             plist_new_string("emoji \U0001F600"), plist_new_string(""),
                             plist_new_string(std::string(40, 'x').c_str())});
         }},
        {"numbers of every width, booleans, a date",
         [] {
             // The integers need one, two, four and eight bytes: 7, 300, 70000, and 5'000'000'000
             // and above. The -1 converts to an unsigned value with all 64 bits set.
             return arrayOf({plist_new_uint(7), plist_new_uint(300), plist_new_uint(70000),
                             plist_new_uint(5'000'000'000ULL), plist_new_uint(-1),
                             plist_new_real(2.5), plist_new_bool(1), plist_new_bool(0),
                             plist_new_date(1000, 0)});
         }},
        {"data, UIDs of one to four bytes",
         [] {
             return arrayOf({plist_new_data("\x00\x01\xff", 3), plist_new_data("", 0),
                             plist_new_uid(3), plist_new_uid(300), plist_new_uid(70000)});
         }},
        {"long arrays and dictionaries (counts after the marker) nested",
         [] {
             // Forty elements and twenty keys are more than a marker's low nibble can count, which
             // forces the counts to be written as separate integers after the marker.
             std::vector<plist_t> many;
             for (int i = 0; i < 40; ++i) {
                 many.push_back(plist_new_string(("item " + std::to_string(i)).c_str()));
             }
             plist_t dict = plist_new_dict();
             for (int i = 0; i < 20; ++i) {
                 plist_dict_set_item(dict, ("key" + std::to_string(i)).c_str(),
                                     arrayOf({plist_new_uint(i), plist_new_array()}));
             }
             return plistDict({{"many", arrayOf(std::move(many))},
                               {"dict", dict},
                               {"empty", plist_new_dict()},
                               {"cl\u00e9", plist_new_string("a UTF-16 key")}});
         }},
        {"a keyed archive's parts: shared strings, CF$UID dictionaries",
         [] {
             plist_t reference = plistDict({{"CF$UID", plist_new_uint(12)}});
             return plistDict(
                 {{"$objects",
                   arrayOf({plist_new_string("$null"), plist_new_string("$null"), reference})},
                  {"$top", plistDict({{"root", plist_new_uid(1)}})},
                  {"not a reference", plistDict({{"CF$UID", plist_new_string("1")}})}});
         }},
    };
    for (const auto& test : cases) {
        // libplist's own parse of the same bytes serves as the expected tree, which is then freed
        // once the case is compared.
        const auto bytes = plistBytes(test.make());
        plist_t expected = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::uint32_t>(bytes.size()), &expected);
        ASSERT_TRUE(expected) << test.what;
        const auto list = PropertyList::parse(bytes);
        ASSERT_TRUE(list) << test.what;
        expectSame(list->root(), expected, test.what);
        plist_free(expected);
    }
}

// Reads every object every way: out of bounds reads are what AddressSanitizer is watching for.
void readEverything(const BinaryPropertyList& list, std::uint64_t objects) {
    // Two indices past the last object are read as well, so lookups of objects that do not exist
    // are also exercised.
    for (std::uint64_t object = 0; object < objects + 2; ++object) {
        list.kind(object);
        list.string(object);
        list.data(object);
        list.uid(object);
        list.integer(object);
        list.valueForKey(object, "k");
        // The loop goes one past the last element, and stops at 64 so that a damaged count cannot
        // make it run long.
        for (std::size_t i = 0; i <= list.count(object) && i < 64; ++i) {
            list.element(object, i);
        }
    }
}

TEST(BinaryPropertyListTest, DamagedObjectsReadAsNothingWithoutLeavingTheData) {
    // Objects: 0 a dictionary {"k": 1}, 1 an array [2, 3], 2 a string, 3 data, 4 a UID, 5 the key.
    RawBinaryPlist sound;
    // 0xD1 opens a dictionary of one pair. A 4-byte key reference to object 5 follows, then a
    // 4-byte value reference to object 1, which is why valueForKey returns 1.
    sound.add(std::string("\xD1\x00\x00\x00\x05\x00\x00\x00\x01", 9));
    sound.add(RawBinaryPlist::array({2, 3}));
    sound.add(RawBinaryPlist::string("text"));
    // 0x43 marks data of three bytes, and 0x81 below marks a two-byte UID whose value is 0x0102.
    sound.add(std::string("\x43\x01\x02\x03", 4));
    sound.add(std::string("\x81\x01\x02", 3));
    sound.add(RawBinaryPlist::string("k"));
    const auto good = sound.bytes(0);
    const auto reader = BinaryPropertyList::open(good);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->valueForKey(0, "k"), 1u);
    EXPECT_EQ(reader->element(1, 1), 3u);
    EXPECT_EQ(reader->string(2), "text");
    EXPECT_EQ(reader->data(3)->size(), 3u);
    EXPECT_EQ(reader->uid(4), 0x0102u);
    readEverything(*reader, 6);

    // Where the objects start: after the 8-byte header, and each container is 1 + 4 per reference.
    const std::size_t dictionary = 8;
    // The dictionary takes 1 + 2 × 4 = 9 bytes, so the array starts at 8 + 9 = 17. The array is 9
    // bytes too, so the string starts at 26.
    const std::size_t array = 17;
    const std::size_t string = array + 9;
    // The trailer fills the last 32 bytes, and the offset table sits just before it with one
    // 8-byte entry for each of the six objects.
    const std::size_t trailer = good.size() - 32;
    const std::size_t table = trailer - 6 * 8;
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        Kind object0;  // what object 0, the dictionary, reads as afterwards
        std::uint64_t damaged;
        Kind kind;  // what the damaged object reads as
    };
    // A bad key reference leaves the dictionary readable. A container count that cannot be
    // satisfied makes that container Invalid. Offset damage rewrites the last byte of object 2's
    // big-endian entry, so that only object 2 is affected.
    const std::vector<Damage> damages = {
        {"a key reference beyond the table", dictionary + 4, 0x09, Kind::Dictionary, 0,
         Kind::Dictionary},
        {"dictionary count running past the data", dictionary, 0xDE, Kind::Invalid, 0,
         Kind::Invalid},
        {"array count marker without its integer", array, 0xAF, Kind::Dictionary, 1, Kind::Invalid},
        {"string longer than the object area", string, 0x5E, Kind::Dictionary, 2, Kind::Invalid},
        {"unknown marker", string, 0x70, Kind::Dictionary, 2, Kind::Invalid},
        {"object offset inside the offset table", table + 2 * 8 + 7, 0xF0, Kind::Dictionary, 2,
         Kind::Invalid},
        {"object offset in the header", table + 2 * 8 + 7, 0x02, Kind::Dictionary, 2,
         Kind::Invalid},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each damage is applied to a fresh copy of the sound bytes, so only one byte differs per
        // case.
        auto data = good;
        data[damage.offset] = damage.value;
        const auto damaged = BinaryPropertyList::open(data);
        ASSERT_TRUE(damaged);
        EXPECT_EQ(damaged->kind(0), damage.object0);
        EXPECT_EQ(damaged->kind(damage.damaged), damage.kind);
        readEverything(*damaged, 6);
    }
    EXPECT_EQ(BinaryPropertyList::open(std::span(good).first(good.size() - 1)), nullptr);
    auto noObjects = good;
    // The 8 bytes at offset 8 of the trailer hold the object count, and setting them to zero
    // leaves a list with no objects.
    std::memset(noObjects.data() + trailer + 8, 0, 8);
    EXPECT_EQ(BinaryPropertyList::open(noObjects), nullptr);
}

}  // namespace
