// Tern::Data: the root of the common core's value classes (bytes, texts, clipping items). It lets
// the clipboard abstraction and the sync layer pass contents around without knowing the store or
// the platform; a Tern::DataList holds them in order. Objects are handed over as unique owners.
#pragma once

namespace Tern {

class Data {
  public:
    virtual ~Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

  protected:
    Data() = default;
};

}  // namespace Tern
