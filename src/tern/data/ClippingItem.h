// Tern::ClippingItem: one pasteboard item of a clipping, as the common core sees it. Platform
// subclasses wrap the stored item and give access to it through their own typed accessor; the
// core never needs the wrapped object, so this interface does not expose it.
#pragma once

#include <memory>

#include "tern/data/Data.h"

namespace Tern {

class Text;

class ClippingItem : public Data {
  public:
    // Whether the item carries text (and no file reference).
    virtual bool isText() const = 0;
    // The item's text, rich when it has formatting, plain otherwise; null when it has none.
    virtual std::unique_ptr<Text> text() const = 0;
};

}  // namespace Tern
