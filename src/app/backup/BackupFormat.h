// The history backup file, shared by HistoryExport and HistoryImport: JSON Lines (one JSON object
// per line, UTF-8, each line ending in "\n"):
//
//   {"format":"Quillbox history","version":1,"clippings":N,"lists":L,"applications":A}
//   {"record":"application","id":0,"name":"…","bundleID":"…","icon":"<base64>"|null,
//    "blacklisted":false}                                                   one per application
//   {"record":"list","id":0,"name":"…","icon":…,"creationDate":…,"keyEquivalent":"1"|null,
//    "keyEquivalentModifierMask":1048576}                                   one per user list
//   {"record":"clipping","creationDate":…,"lastUseDate":…,"useCount":0,"name":…,"desc":…,
//    "rankInList":…,"shortcut":…,"list":<list id>|null,"application":<application id>|null,
//    "crc64":"<16 hex digits>","kinds":…,
//    "items":[{"types":[{"type":"public.utf8-plain-text","data":"<base64>"}],
//              "bookmark":"<base64>"|null}]}                                one per clipping
//   {"record":"end","clippings":N}
//
// The header's counts tell a reader how much follows (for progress); the end record is what tells
// a complete file from one cut at a line boundary. Dates are seconds since 1970 (UTC) written
// exactly, so that a clipping's identity (its checksum and creation date) survives the trip.
// Applications and lists precede the clippings that name them by id. The clippings of each user
// list come in the list's order, list after list, then the unstarred clippings from the oldest
// stored. "crc64" and "kinds" are for people and other tools: an import derives both again from
// the items. Readers ignore fields and records they do not know; a later version that a reader
// cannot understand raises "version".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace Quillbox::BackupFormat {

inline constexpr char kFormatName[] = "Quillbox history";
inline constexpr std::int64_t kVersion = 1;

// Record names.
inline constexpr char kApplication[] = "application";
inline constexpr char kList[] = "list";
inline constexpr char kClipping[] = "clipping";
inline constexpr char kEnd[] = "end";

}  // namespace Quillbox::BackupFormat

namespace Quillbox {

// Progress of a long export or import: clippings done so far, and of how many when that is known.
// Called on the caller's thread after each batch and once at the end.
using BackupProgress = std::function<void(std::uint64_t done, std::optional<std::uint64_t> total)>;

}  // namespace Quillbox
