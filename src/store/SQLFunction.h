// SQLFunction: a deterministic scalar function that a model adds to SQL, so that the expressions
// of its derived columns (and their triggers) can compute what SQL alone cannot, such as folded
// text. Every connection to a store of the model has the model's functions before it runs a
// statement.
//
// The body runs inside SQLite, on the thread of the statement that calls it: it must not touch the
// store, and an exception it throws becomes that statement's error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/Value.h"

namespace Tern {
class SQLite;
}

namespace Quillbox {

struct SQLFunction {
    std::string name{};
    int argumentCount = 0;
    // Arguments arrive as stored: nil, integers, doubles, text or bytes.
    std::function<Value(const std::vector<Value>& arguments)> body{};

    // Makes the function callable on `database`. Throws a Tern::Error when SQLite refuses it.
    void registerOn(Tern::SQLite& database) const;
};

}  // namespace Quillbox
