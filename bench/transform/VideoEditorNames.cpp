// Naming a video-editor clipping: the display names of a 2.6 MB keyed archive, as a large copy of
// a project makes one (thousands of clips, each with its ranges, properties and nested effect
// dictionaries), wrapped in the clipboard's property list, from the raw bytes to the joined name.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/model/FCPXClippingUnarchiver.h"

namespace {

// The loop runs kArchiveBytes / 350 rounds, which is 7,428 rounds.
constexpr std::size_t kArchiveBytes = 2'600'000;

// Builds the archive object by object; references are UIDs into "$objects".
class Archive {
  public:
    // Slot 0 holds "$null", the keyed archive's nil object. The first real object therefore gets
    // UID 1.
    Archive() : objects_(plist_new_array()) { add(plist_new_string("$null")); }

    // Returns the object's position in "$objects", which is the UID that other objects use to
    // refer to it.
    std::uint64_t add(plist_t object) {
        plist_array_append_item(objects_, object);
        return count_++;
    }
    std::uint64_t string(const std::string& text) { return add(plist_new_string(text.c_str())); }
    std::uint64_t classNamed(const char* name) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$classname", plist_new_string(name));
        return add(dict);
    }
    // Every value is stored as a UID reference, so strings and nested objects must be added first
    // and passed in by their returned UIDs.
    std::uint64_t object(std::uint64_t cls,
                         std::vector<std::pair<const char*, std::uint64_t>> keys) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$class", plist_new_uid(cls));
        for (const auto& [key, uid] : keys) {
            plist_dict_set_item(dict, key, plist_new_uid(uid));
        }
        return add(dict);
    }
    // An array (no keys) or a dictionary.
    std::uint64_t collection(std::uint64_t cls, const std::vector<std::uint64_t>& keys,
                             const std::vector<std::uint64_t>& values) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$class", plist_new_uid(cls));
        auto uids = [](const std::vector<std::uint64_t>& list) {
            plist_t array = plist_new_array();
            for (auto uid : list) {
                plist_array_append_item(array, plist_new_uid(uid));
            }
            return array;
        };
        // Arrays leave out "NS.keys". Dictionaries pair "NS.keys" and "NS.objects" by position, so
        // the caller must pass equal-length lists.
        if (!keys.empty()) {
            plist_dict_set_item(dict, "NS.keys", uids(keys));
        }
        plist_dict_set_item(dict, "NS.objects", uids(values));
        return add(dict);
    }

    // The count includes the "$null" entry.
    std::size_t size() const { return count_; }

    // The clipboard data: the archive under "ffpasteboardobject".
    std::vector<std::uint8_t> pasteboardData(std::uint64_t root, std::size_t& archiveBytes) {
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(root));
        plist_t archive = plist_new_dict();
        plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive, "$top", top);
        // objects_ becomes part of archive and is released with it by plist_free(archive). After
        // this call the Archive must not add objects or be serialized again.
        plist_dict_set_item(archive, "$objects", objects_);
        char* bytes = nullptr;
        std::uint32_t length = 0;
        // The inner archive is serialized first, and its length is reported separately. It is then
        // wrapped as data in an outer dictionary and serialized again, so the benchmark input is
        // larger than archiveBytes.
        plist_to_bin(archive, &bytes, &length);
        archiveBytes = length;
        plist_t outer = plist_new_dict();
        plist_dict_set_item(outer, "ffpasteboardobject", plist_new_data(bytes, length));
        std::free(bytes);
        plist_free(archive);
        char* data = nullptr;
        plist_to_bin(outer, &data, &length);
        std::vector<std::uint8_t> result(data, data + length);
        std::free(data);
        plist_free(outer);
        return result;
    }

  private:
    plist_t objects_;
    std::uint64_t count_ = 0;
};

// data holds the outer property-list bytes, archiveBytes the inner archive's size, and objects the
// entry count of "$objects".
struct Fixture {
    std::vector<std::uint8_t> data;
    std::size_t archiveBytes = 0;
    std::size_t objects = 0;
};

// Built once on first use and shared by every iteration, so construction is never timed.
const Fixture& fixture() {
    static const Fixture made = [] {
        Archive archive;
        // These class entries and key strings are added once and referenced by UID from every
        // round.
        const auto array = archive.classNamed("NSArray");
        const auto dictionary = archive.classNamed("NSMutableDictionary");
        const auto component = archive.classNamed("FFAnchoredMediaComponent");
        const auto collection = archive.classNamed("FFAnchoredCollection");
        const auto sequence = archive.classNamed("FFAnchoredSequence");
        const auto range = archive.classNamed("FigTimeRangeAndObject");
        const auto effect = archive.classNamed("FFEffectStack");
        const auto titleKey = archive.string("effect.video.title");
        const auto nameKey = archive.string("name");
        const auto rateKey = archive.string("rate");
        std::vector<std::uint64_t> sources, objects;
        // Each round adds about 350 bytes; the label gives the size written.
        const std::size_t rounds = kArchiveBytes / 350;
        // Each round adds one clip. Odd rounds use the component class with its properties under
        // "anchoredItems"; even rounds use the collection class with "videoProps". Every third
        // round also adds a sequence wrapping the clip inside a range object, and the other rounds
        // add an effect stack keyed by the title string. For example, i = 0 gives a collection
        // clip with a sequence, i = 1 a component clip with an effect stack, and i = 3 a component
        // clip with a sequence.
        for (std::size_t i = 0; i < rounds; ++i) {
            const auto n = std::to_string(i);
            const auto clippedRange = archive.string("{" + n + "/30000s, 1001/30000s}");
            const auto properties = archive.collection(
                dictionary, std::vector<std::uint64_t>{nameKey, rateKey},
                {archive.string("Clip properties " + n), archive.string("29.97")});
            const auto clip = archive.object(
                i % 2 ? component : collection,
                {{"displayName", archive.string("Clip " + n + " \u2013 interview take")},
                 {"clippedRange", clippedRange},
                 {i % 2 ? "anchoredItems" : "videoProps", properties}});
            sources.push_back(clip);
            if (i % 3 == 0) {
                const auto cut = archive.object(
                    sequence,
                    {{"displayName", archive.string("Sequence " + n)}, {"primaryObject", clip}});
                objects.push_back(archive.object(range, {{"object", cut}}));
            } else {
                const auto paths = archive.collection(
                    array, {}, {archive.string("/Library/Titles/Title " + n + ".moti")});
                objects.push_back(
                    archive.collection(effect, std::vector<std::uint64_t>{titleKey}, {paths}));
            }
        }
        // The root dictionary nests "userInfo" → "copiedItemsPasteboardInfo" →
        // "nonAudioComponentSources", an array of every clip. Its "objects" key holds one range or
        // effect stack per round.
        const auto copied = archive.collection(
            dictionary, std::vector<std::uint64_t>{archive.string("nonAudioComponentSources")},
            {archive.collection(array, {}, sources)});
        const auto userInfo = archive.collection(
            dictionary, std::vector<std::uint64_t>{archive.string("copiedItemsPasteboardInfo")},
            {copied});
        const auto root = archive.collection(
            dictionary,
            std::vector<std::uint64_t>{archive.string("userInfo"), archive.string("objects")},
            {userInfo, archive.collection(array, {}, objects)});
        Fixture fixture;
        // The count is read before serialization and includes "$null".
        fixture.objects = archive.size();
        fixture.data = archive.pasteboardData(root, fixture.archiveBytes);
        return fixture;
    }();
    return made;
}

void BM_VideoEditorNames(benchmark::State& state) {
    const auto& data = fixture();
    std::size_t names = 0;
    for (auto _ : state) {
        // Each iteration parses from the raw outer bytes. A null unarchiver counts as 0 names.
        const auto unarchiver = Quillbox::FCPXClippingUnarchiver::createWithData(data.data);
        names = unarchiver ? unarchiver->displayNames().size() : 0;
        benchmark::DoNotOptimize(names);
    }
    // The bytes per second use the outer data's size, not archiveBytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.data.size()));
    // The names count in the label comes from the last iteration.
    state.SetLabel(std::to_string(data.archiveBytes) + " byte archive, " +
                   std::to_string(data.objects) + " objects, " + std::to_string(names) + " names");
}
BENCHMARK(BM_VideoEditorNames)->Unit(benchmark::kMillisecond);

}  // namespace
