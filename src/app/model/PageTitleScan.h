// PageTitleScan: the title of a web page, read from the start of its body with a literal scan (no
// HTML parsing): the text after the first "<title>" (any letter case) up to the next "</title>",
// or to the end of what was read when there is none; white space and line breaks at its start are
// skipped, those at its end kept, and its character references replaced. A body that is not UTF-8
// has no title, and neither does an empty title.
//
// A scan object watches a body that grows (isComplete), so that a download can stop at the end
// of the title; it remembers how far it looked, so watching a body is linear in its length. Not
// thread-safe; one object per body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Quillbox {

class PageTitleScan {
  public:
    // `bodyCut`: the body stops short of its end, so a broken character at its end is dropped
    // rather than taken as a sign of another encoding.
    static std::optional<std::string> title(std::string_view body, bool bodyCut);

    // Whether `body` (the body so far, each call a longer piece of the same one) holds a whole
    // title element: the rest of the body cannot change the title.
    bool isComplete(std::string_view body);

  private:
    std::size_t searchFrom_ = 0;
    std::optional<std::size_t> textStart_;
};

}  // namespace Quillbox
