/*
 * Extracts display names from a Final Cut Pro X pasteboard clipping. createWithData parses an
 * outer property list and passes its "ffpasteboardobject" data to createWithArchive.
 * createWithArchive decodes that data as a keyed archive with the record classes of kRecordClasses
 * and requires a dictionary root. displayNames gathers names from the user info's copied sources,
 * then from the top-level objects array. Every step checks the kind of the object it reached and
 * gives up on a mismatch, so a missing or mistyped link yields fewer names, not an error.
 */
#include "app/model/FCPXClippingUnarchiver.h"

#include <array>

#include "app/model/PropertyList.h"

namespace Quillbox {
namespace {

using Object = KeyedArchive::Object;
using Kind = Object::Kind;

constexpr char kCollection[] = "FFAnchoredCollection";
constexpr char kMediaComponent[] = "FFAnchoredMediaComponent";
constexpr char kSequence[] = "FFAnchoredSequence";
constexpr char kTimeRangeAndObject[] = "FigTimeRangeAndObject";

// This table of record classes and their keys is passed to KeyedArchive::read. isRecordOf matches
// a record by comparing its class name in Object::text.
const std::array<KeyedArchive::RecordClass, 4> kRecordClasses = {{
    {kCollection, {"clippedRange", "containedItems", "displayName", "videoProps"}},
    {kMediaComponent, {"anchoredItems", "clippedRange", "displayName"}},
    {kSequence, {"displayName", "primaryObject"}},
    {kTimeRangeAndObject, {"object"}},
}};

bool isRecordOf(const Object& object, std::string_view className) {
    return object.kind == Kind::Record && object.text == className;
}

// The last component of a file path without its extension; none when that leaves nothing.
std::optional<std::string> nameOfPath(std::string_view path) {
    // Trailing slashes are stripped first, so "clips/Title.moti/" becomes "Title.moti" and then
    // "Title".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    // A leading or final dot is not an extension, so ".hidden" and "name." stay whole.
    if (const auto dot = path.rfind('.');
        dot != std::string_view::npos && dot > 0 && dot + 1 < path.size()) {
        path = path.substr(0, dot);
    }
    // A path made only of slashes, such as "///", ends up empty and gives none.
    if (path.empty() || path == "/") {
        return std::nullopt;
    }
    return std::string(path);
}

}  // namespace

std::optional<FCPXClippingUnarchiver> FCPXClippingUnarchiver::createWithData(
    std::span<const std::uint8_t> data) {
    const auto list = PropertyList::parse(data);
    if (!list) {
        return std::nullopt;
    }
    // Only a data value under that key goes on to the archive; anything else gives none.
    const auto archiveData = list->root()["ffpasteboardobject"].data();
    return archiveData ? createWithArchive(*archiveData) : std::nullopt;
}

std::optional<FCPXClippingUnarchiver> FCPXClippingUnarchiver::createWithArchive(
    std::span<const std::uint8_t> archiveData) {
    auto archive = KeyedArchive::read(archiveData, kRecordClasses);
    if (!archive) {
        return std::nullopt;
    }
    const auto root = archive->root();
    // Both name searches start from this dictionary, so any other root is refused up front.
    if (!root || archive->object(root).kind != Kind::Dictionary) {
        return std::nullopt;
    }
    return FCPXClippingUnarchiver(std::move(*archive), *root);
}

std::vector<std::string> FCPXClippingUnarchiver::displayNames() const {
    // Names from the user info come first, then those from the objects array; duplicates are kept.
    auto names = displayNamesFromUserInfo();
    auto fromObjects = displayNamesFromObjects();
    names.insert(names.end(), std::make_move_iterator(fromObjects.begin()),
                 std::make_move_iterator(fromObjects.end()));
    return names;
}

std::optional<std::string> FCPXClippingUnarchiver::stringAt(
    std::optional<std::size_t> index) const {
    // Any object that is not a String gives none.
    const auto& object = archive_.object(index);
    return object.kind == Kind::String ? std::optional(object.text) : std::nullopt;
}

std::optional<std::string> FCPXClippingUnarchiver::displayNameOf(const Object& object,
                                                                 std::string_view className) const {
    // The class must match exactly: a record of another class gives none even when it has a
    // displayName.
    return isRecordOf(object, className) ? stringAt(object.valueForKey("displayName"))
                                         : std::nullopt;
}

std::vector<std::string> FCPXClippingUnarchiver::displayNamesFromUserInfo() const {
    // The path is root, userInfo, copiedItemsPasteboardInfo, nonAudioComponentSources: two
    // dictionaries and then an array, or no names.
    const auto& userInfo = archive_.object(archive_.object(root_).valueForKey("userInfo"));
    if (userInfo.kind != Kind::Dictionary) {
        return {};
    }
    const auto& copied = archive_.object(userInfo.valueForKey("copiedItemsPasteboardInfo"));
    if (copied.kind != Kind::Dictionary) {
        return {};
    }
    const auto& sources = archive_.object(copied.valueForKey("nonAudioComponentSources"));
    if (sources.kind != Kind::Array) {
        return {};
    }
    std::vector<std::string> names;
    for (const auto index : sources.elements) {
        const auto& source = archive_.object(index);
        // Each source is tried as a collection, then as a media component. Sources of neither
        // class, or without a string displayName, are skipped.
        auto name = displayNameOf(source, kCollection);
        if (!name) {
            name = displayNameOf(source, kMediaComponent);
        }
        if (name) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

std::vector<std::string> FCPXClippingUnarchiver::displayNamesFromObjects() const {
    const auto& objects = archive_.object(archive_.object(root_).valueForKey("objects"));
    if (objects.kind != Kind::Array) {
        return {};
    }
    std::vector<std::string> names;
    for (const auto index : objects.elements) {
        const auto& object = archive_.object(index);
        // A time-range record wraps its object, and only a wrapped sequence contributes its
        // displayName.
        if (isRecordOf(object, kTimeRangeAndObject)) {
            if (auto name =
                    displayNameOf(archive_.object(object.valueForKey("object")), kSequence)) {
                names.push_back(std::move(*name));
            }
        } else if (object.kind == Kind::Dictionary) {
            // These keys contain dots and are looked up whole. A title effect is preferred over a
            // generator.
            auto effect = object.valueForKey("effect.video.title");
            if (!effect) {
                effect = object.valueForKey("effect.video.generator");
            }
            const auto& paths = archive_.object(effect);
            if (paths.kind != Kind::Array || paths.elements.empty()) {
                continue;
            }
            // Only the first path is used, and only when it is a string; its file name without the
            // extension becomes the name.
            if (const auto path = stringAt(paths.elements.front())) {
                if (auto name = nameOfPath(*path)) {
                    names.push_back(std::move(*name));
                }
            }
        }
    }
    return names;
}

}  // namespace Quillbox
