// Tern::Clipboard: the clipboard as the common core sees it. It tells its listeners through
// changeSignal that new content arrived, says which kinds of data are on it, reads its content into
// a clipping and replaces its content with data objects. Platform subclasses (Quillbox's
// MacClipboard) drive the signal from the system's clipboard.
//
// Signals are Boost.Signals2 signals with their default mutex, which guards the connection list
// only: they are emitted on the main thread, and slots run synchronously in connection order and
// must not throw. Keep connections in boost::signals2::scoped_connection.
#pragma once

#include <boost/signals2/signal.hpp>
#include <memory>
#include <set>
#include <typeindex>

namespace Tern {

class Clipping;
class DataList;

class Clipboard {
  public:
    using ChangeSignal = boost::signals2::signal<void(Clipboard&)>;
    using DataTypeSet = std::set<std::type_index>;

    virtual ~Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Emitted with the clipboard itself when its content has changed.
    ChangeSignal changeSignal;

    // Adds to `types` the classes of the common core (Tern::Text, Tern::ClippingItem) that stand
    // for the items on the clipboard, each once.
    virtual void availableDataTypes(DataTypeSet& types) const = 0;
    // The content as a new clipping owned by the caller; null when the clipboard is empty.
    virtual std::unique_ptr<Clipping> read() = 0;
    // Replaces the content with `data`, in order, as one change (an empty list empties the
    // clipboard). Answers whether the clipboard took it.
    virtual bool write(const DataList& data) = 0;

  protected:
    Clipboard() = default;
};

}  // namespace Tern
