/*
 * Rethrows the exception being handled and sorts it by type into an owned error. Outside a catch
 * block, the bare throw calls std::terminate.
 */
#include "tern/async/ErrorFromException.h"

#include <exception>
#include <string>

namespace Tern::Async {

ErrorPtr errorFromCurrentException() {
    try {
        throw;
    } catch (const Error& error) {
        // Copied by message and code, so a subclass of Error arrives as a plain Error.
        return std::make_unique<Error>(error.message(), error.code());
    } catch (const std::exception& exception) {
        return makeError(std::string("Unexpected exception: ") + exception.what());
    } catch (...) {
        return makeError("Unexpected exception of unknown type");
    }
}

}  // namespace Tern::Async
