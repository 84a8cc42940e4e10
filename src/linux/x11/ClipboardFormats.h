// ClipboardFormats: which X selection targets the program offers for pasteboard items it writes,
// and which targets it reads, as which pasteboard types, from an owner's list of targets. The
// translation goes through the MIME mapping (MimeTypeMapping); a target the mapping does not know
// keeps its name both ways.
//
// X11 has one item per selection, so several items are offered as one: the first item that has a
// type gives its data, except for URLs, which every item contributes to one list of URIs. Reading
// splits such a list into one item per URI (see X11Pasteboard).
//
// Pure functions; safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MimeTypeMapping.h"
#include "platform/PasteboardItem.h"

namespace Quillbox {

struct OfferedTarget {
    std::string name;
    std::shared_ptr<const ByteArray> data;
};

// The targets for `items`, in the order of their types, reading every type's data now. Types
// without data are not offered.
std::vector<OfferedTarget> targetsForItems(const std::vector<PasteboardItem>& items);

struct TargetChoice {
    std::string pasteboardType;
    std::string target;
    MimeDataFormat format = MimeDataFormat::Same;

    bool operator==(const TargetChoice&) const = default;
};

// The pasteboard types an owner offering `targets` provides, in order, each with the target to
// read it from. The protocol's own targets (TARGETS, MULTIPLE, ...) are left out, and of the
// raster image encodings one is kept: PNG when offered, else the first of TIFF, JPEG, GIF, BMP,
// WebP, else the first offered.
std::vector<TargetChoice> chooseTargets(const std::vector<std::string>& targets);

}  // namespace Quillbox
