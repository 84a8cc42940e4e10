/*
 * Checks the byte format that turns an ordered list of type-and-data pairs into one ByteArray and
 * back. The test runs round trips over varied lists, pins one layout, and feeds in a table of
 * corrupt inputs with their exact messages, every truncation of a valid encoding, and random bytes
 * behind a valid header. The corrupt cases show that counts and lengths are variable-length
 * integers carrying seven bits per byte, where a set high bit means another byte follows. Every
 * decoding failure surfaces as a Tern::Error with the Core code and a message behind one fixed
 * prefix.
 */
#include "app/model/TypesAndDataEncoding.h"

#include "app/model/TestPairs.h"
#include "tern/Error.h"

#include <gtest/gtest.h>

#include <random>

namespace Quillbox {
namespace {

using Testing::pair;

// Compares element by element so a failure names the pair index; ASSERT_EQ on the sizes returns
// early, so the loop never indexes past the shorter vector.
void expectSamePairs(const std::vector<PasteboardContentsItemTypeAndData>& decoded,
                     const std::vector<PasteboardContentsItemTypeAndData>& original) {
    ASSERT_EQ(decoded.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(decoded[i].type(), original[i].type()) << "pair " << i;
        EXPECT_EQ(decoded[i].data(), original[i].data()) << "pair " << i;
    }
}

// Returns the decoder's message, or "(decoded)" when nothing is thrown, so an input that is
// wrongly accepted shows up as a mismatched string; any exception other than Tern::Error escapes
// and fails the test.
std::string decodingError(const ByteArray& bytes) {
    try {
        decodeTypesAndData(bytes);
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.code(), Tern::Error::Core);
        return error.message();
    }
    return "(decoded)";
}

TEST(TypesAndDataEncodingTest, RoundTripsKeepOrderTypesAndData) {
    // Three MiB plus 17 bytes needs a multi-byte length, and the fixed seed gives the same
    // contents on every run.
    ByteArray big(3 * 1024 * 1024 + 17);
    std::mt19937 generator(7);
    for (auto& byte : big) {
        byte = static_cast<std::uint8_t>(generator());
    }
    ByteArray allBytes;
    // All 256 byte values, so the encoder cannot treat any byte specially inside data.
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<std::uint8_t>(b));
    }
    const std::vector<std::vector<PasteboardContentsItemTypeAndData>> lists = {
        {},
        {pair("public.utf8-plain-text", "hello")},
        {pair("public.utf8-plain-text", ""), PasteboardContentsItemTypeAndData("x", nullptr)},
        {pair("", "data without a type")},
        {pair("b", "2"), pair("a", "1"), pair("b", "3")},  // order and repeated types kept
        {pair("org.example.café-類型", "ünïcödé"),
         PasteboardContentsItemTypeAndData("bin", allBytes)},
        {pair(std::string(200, 't'), std::string(128, 'd')),
         PasteboardContentsItemTypeAndData("big", big)},
    };
    // Each list must come back with the same count, order, types and data.
    for (const auto& pairs : lists) {
        expectSamePairs(decodeTypesAndData(encodeTypesAndData(pairs)), pairs);
    }
}

TEST(TypesAndDataEncodingTest, TheFormatIsCompactAndStable) {
    // Stored values must stay readable: pin the layout of a small list.
    const ByteArray expected = {0xA7, 0x01, 0x02,            // marker, version, two pairs
                                0x01, 'a',  0x02, 'x', 'y',  // "a" -> "xy"
                                0x00, 0x00};                 // "" -> ""
    // Each length takes one byte here, so the empty pair costs exactly two zero bytes, and no pair
    // can take fewer than two.
    EXPECT_EQ(encodeTypesAndData({{pair("a", "xy"), pair("", "")}}), expected);
}

TEST(TypesAndDataEncodingTest, CorruptInputIsRejectedWithAClearMessage) {
    const std::string prefix = "Can't read the stored types and data of an item: ";
    struct Case {
        const char* name;
        ByteArray bytes;
        std::string message;
    };
    // Pair numbers in the messages count from 1. For the huge count, nine 0xFF bytes carry 63
    // one-bits and a final 0x01 sets bit 63, giving 2^64-1, while 0x02 would need bit 64. For the
    // huge data length, eight 0xFF bytes and 0x7F give 63 bits, 2^63-1. Three pairs need at least
    // six bytes, but only four follow the count. 0x80 0x00 spells zero in two bytes where one
    // suffices.
    const std::vector<Case> cases = {
        {"empty", {}, "it ends before the format marker."},
        {"wrong marker", {'{', '"', 't', '"'}, "it is not in the types-and-data format."},
        {"only the marker", {0xA7}, "it ends before the format version."},
        {"future version", {0xA7, 0x02, 0x00}, "format version 2 is not supported."},
        {"no count", {0xA7, 0x01}, "it ends before the pair count."},
        {"unfinished count", {0xA7, 0x01, 0x80}, "it ends before the pair count."},
        {"count too large for the data",
         {0xA7, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00},
         "the pair count (3) is larger than the data can hold."},
        {"huge count",
         {0xA7, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         "the pair count (18446744073709551615) is larger than the data can hold."},
        {"count over 64 bits",
         {0xA7, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
         "the pair count is too large."},
        {"count of eleven bytes",
         {0xA7, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
         "the pair count is too large."},
        {"count not minimal", {0xA7, 0x01, 0x80, 0x00}, "the pair count is not minimally encoded."},
        {"type past the end",
         {0xA7, 0x01, 0x01, 0x05, 'a', 'b', 0x00},
         "the type name of pair 1 (5 bytes) runs past the end."},
        {"data past the end",
         {0xA7, 0x01, 0x01, 0x01, 'a', 0x04, 'x', 'y'},
         "the data of pair 1 (4 bytes) runs past the end."},
        {"huge data length",
         {0xA7, 0x01, 0x01, 0x01, 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         "the data of pair 1 (9223372036854775807 bytes) runs past the end."},
        {"missing data length",
         {0xA7, 0x01, 0x01, 0x01, 'a'},
         "it ends before the data length of pair 1."},
        {"trailing bytes",
         {0xA7, 0x01, 0x01, 0x00, 0x00, 0x00},
         "unexpected bytes (1) follow the last pair."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodingError(c.bytes), prefix + c.message) << c.name;
    }
}

TEST(TypesAndDataEncodingTest, EveryTruncationIsRejected) {
    // The 300-byte data needs a length longer than one byte, so some cut points fall inside a
    // multi-byte length as well as inside names and data.
    const auto encoded = encodeTypesAndData(
        {{pair("public.utf8-plain-text", "some text"), pair("public.html", "<b>some</b>"),
          pair("com.example.empty", ""), pair("public.png", std::string(300, 'p'))}});
    // Every proper prefix must throw, the empty one included; size stops one short of the full,
    // valid encoding.
    for (std::size_t size = 0; size < encoded.size(); ++size) {
        const ByteArray truncated(encoded.begin(), encoded.begin() + size);
        EXPECT_THROW(decodeTypesAndData(truncated), Tern::Error) << "size " << size;
    }
}

TEST(TypesAndDataEncodingTest, RandomGarbageNeverCrashes) {
    // Random bytes behind a valid header mostly fail; whatever decodes must re-encode to itself.
    std::mt19937 generator(11);
    for (int round = 0; round < 2000; ++round) {
        ByteArray bytes = {0xA7, 0x01};
        // Total length of 2 to 41 bytes.
        bytes.resize(2 + generator() % 40);
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            // About one byte in eight gets its high bit set, exercising continuation bytes. The
            // rest are 0 to 5, small enough to be plausible counts and lengths, so some inputs do
            // decode.
            bytes[i] = static_cast<std::uint8_t>(generator() % 8 == 0 ? 0x80 | generator()
                                                                      : generator() % 6);
        }
        try {
            // Re-encoding must reproduce the input exactly, which holds only if the decoder
            // accepts no form the encoder would write differently, such as a non-minimal integer.
            // Only Tern::Error is caught; any other exception fails the test.
            EXPECT_EQ(encodeTypesAndData(decodeTypesAndData(bytes)), bytes);
        } catch (const Tern::Error&) {
        }
    }
}

}  // namespace
}  // namespace Quillbox
