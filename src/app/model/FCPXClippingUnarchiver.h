// FCPXClippingUnarchiver: the display names of what the video editor put on the clipboard under
// "com.apple.flexo.proFFPasteboardUTI": a property list whose "ffpasteboardobject" is a keyed
// archive whose "root" is a dictionary. Names come from the root's user info (copied media
// components and collections) and from its objects (sequences, titles and generators), in that
// order, neither trimmed nor de-duplicated.
//
// Any application can offer data under that type, so nothing in it is trusted: every malformed or
// unexpected part only removes names, and the bounds of PropertyListLimits and KeyedArchive keep
// hostile data from taking more than linear time or bounded memory. Plain data, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/model/KeyedArchive.h"

namespace Quillbox {

class FCPXClippingUnarchiver {
  public:
    // None when the data is empty or is not laid out as above.
    static std::optional<FCPXClippingUnarchiver> createWithData(std::span<const std::uint8_t> data);
    // The same for the keyed archive alone (the data under "ffpasteboardobject").
    static std::optional<FCPXClippingUnarchiver> createWithArchive(
        std::span<const std::uint8_t> archiveData);

    // displayNamesFromUserInfo followed by displayNamesFromObjects.
    std::vector<std::string> displayNames() const;
    std::vector<std::string> displayNamesFromUserInfo() const;
    std::vector<std::string> displayNamesFromObjects() const;

  private:
    FCPXClippingUnarchiver(KeyedArchive archive, std::size_t root)
        : archive_(std::move(archive)), root_(root) {}

    // The text of the string at `index`, if it is one.
    std::optional<std::string> stringAt(std::optional<std::size_t> index) const;
    std::optional<std::string> displayNameOf(const KeyedArchive::Object& object,
                                             std::string_view className) const;

    KeyedArchive archive_;
    std::size_t root_;
};

}  // namespace Quillbox
