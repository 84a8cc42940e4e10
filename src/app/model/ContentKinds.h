// ContentKind: the kind bits of an item's content. An items wrapper stores the OR of its items'
// bits as `kinds`, and the history is filtered by bit tests on that stored value, so the values
// never change.
#pragma once

#include <cstdint>

namespace Quillbox::ContentKind {

inline constexpr std::uint64_t kText = 0x1;        // plain or rich text
inline constexpr std::uint64_t kImage = 0x2;       // a real image
inline constexpr std::uint64_t kIcon = 0x4;        // an icon image
inline constexpr std::uint64_t kQuasiImage = 0x8;  // an image-like document (PDF, PICT)
inline constexpr std::uint64_t kLink = 0x10;       // the item is or names a link
inline constexpr std::uint64_t kFileURL = 0x20;
inline constexpr std::uint64_t kMicrosoftDataObject = 0x40;
inline constexpr std::uint64_t kWebArchive = 0x80;
inline constexpr std::uint64_t kFinalCutProData = 0x100;

}  // namespace Quillbox::ContentKind
