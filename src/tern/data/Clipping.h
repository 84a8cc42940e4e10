// Tern::Clipping: one recorded clipping, as the common core sees it. Platform subclasses wrap the
// stored clipping and give access to it through their own typed accessor.
#pragma once

#include <memory>
#include <string>

namespace Tern {

class DataList;

class Clipping {
  public:
    virtual ~Clipping() = default;
    Clipping(const Clipping&) = delete;
    Clipping& operator=(const Clipping&) = delete;

    // A new list with one Tern::ClippingItem per item, in order; null (not an empty list) when the
    // clipping has no items.
    virtual std::unique_ptr<DataList> items() const = 0;
    // A detailed description for logs, UTF-8.
    virtual std::string dump() const = 0;

  protected:
    Clipping() = default;
};

}  // namespace Tern
