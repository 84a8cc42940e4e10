// ClippingSortKey: the stored key of the alphabetical order. A clipping's sort text is its name
// when it has one and names sort first, else its items wrapper's string, else its name; an empty
// text counts as none. The key is that text case-folded (so "apple" and "APPLE" tie), cut to its
// first kPrefixBytes bytes at a character boundary: a bounded key keeps the indexes small, and
// texts that differ only after the prefix tie and fall back to the next sort key and the row ID.
// A clipping without a text gets an empty blob, which SQL orders after every text, as the order
// wants texts first.
//
// The same function computes the stored column (through the SQL function) and the key of objects
// judged in memory, so the two always agree.
#pragma once

#include <cstddef>

#include "store/SQLFunction.h"
#include "store/Value.h"

namespace Quillbox {

class ClippingSortKey {
  public:
    static constexpr std::size_t kPrefixBytes = 40;
    // The SQL function's name; it takes (name, string, namesFirst).
    static constexpr char kFunctionName[] = "quillbox_clipping_sort_key";

    static Value of(const Value& name, const Value& string, bool namesFirst);
    // Negative, zero or positive as `a` sorts before, with or after `b` in SQL.
    static int compare(const Value& a, const Value& b);

    static SQLFunction function();
};

}  // namespace Quillbox
