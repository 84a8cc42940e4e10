// background: runs work on a stored object away from the main thread without sharing the object
// across threads. Objects belong to one context and one thread; only their IDs may travel, so the
// work gets its own copy of the object, loaded by ID in a context of its own.
//
// With `inBackground` false, runs `action` with `object` itself, at once, on the calling thread.
// With true, makes a fresh background context on the object's store and, on that context's worker
// thread, runs `action` with the object loaded there: none when it no longer exists in the store
// (deleted, or never saved, since an unsaved object has only a temporary ID). Nothing of that
// context is saved unless the action saves it; the context goes once the action returns.
// An object without a context (its deletion was saved, or its context is gone) no longer exists
// either: the action then runs at once on the calling thread with none.
//
// Errors: an object of an in-memory store cannot be loaded anywhere else: throws a Tern::Error and
// does not run the action. Failures on the worker (loading, or a Tern::Error or std::exception let
// out by the action) are logged; loading failures run the action with none.
#pragma once

#include <functional>
#include <memory>

namespace Quillbox {

class StoredObject;

using BackgroundAction = std::function<void(const std::shared_ptr<StoredObject>& object)>;

void background(const std::shared_ptr<StoredObject>& object, bool inBackground,
                BackgroundAction action);

}  // namespace Quillbox
