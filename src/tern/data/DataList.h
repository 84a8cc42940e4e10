// Tern::DataList: an ordered list of uniquely owned Tern::Data objects, such as the items the
// clipboard abstraction writes to the pasteboard. A distinct type so it can be declared ahead.
#pragma once

#include <memory>
#include <vector>

#include "tern/data/Data.h"

namespace Tern {

class DataList : public std::vector<std::unique_ptr<Data>> {
  public:
    using std::vector<std::unique_ptr<Data>>::vector;
};

}  // namespace Tern
