/*
 * Connects SQLFunction to SQLite's C interface. registerOn gives each connection a heap copy of
 * the function as user data. For each call, `call` turns the SQLite arguments into Values with
 * `argument`, runs the body and hands its result back through `setResult`. An exception from the
 * body becomes the calling statement's error. `release` deletes the copy when SQLite drops the
 * function.
 */
#include "store/SQLFunction.h"

#include <sqlite3.h>

#include <exception>

#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"

namespace Quillbox {

namespace {

// Chooses the Value by SQLite's storage class; NULL and any unknown type give the default Value.
// Text and blobs are copied by their byte counts, so text containing a NUL byte is kept whole.
Value argument(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return sqlite3_value_double(value);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            return std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
            return ByteArray(bytes, bytes + sqlite3_value_bytes(value));
        }
        default:
            return {};
    }
}

// Nil goes out as NULL, text as TEXT and bytes as BLOB. Doubles and dates go out as REAL, and any
// other kind goes out through asInt64 as INTEGER.
void setResult(sqlite3_context* context, const Value& result) {
    if (result.isNil()) {
        sqlite3_result_null(context);
    } else if (result.isString()) {
        const auto& text = result.asString();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because `result` is the body's temporary
        // and is gone once `call` returns.
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else if (result.isBinary()) {
        const auto& bytes = result.asBinary();
        if (bytes.empty()) {
            // A null pointer would make the result NULL rather than an empty blob.
            sqlite3_result_zeroblob(context, 0);
        } else {
            sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT);
        }
    } else if (result.isDouble() || result.isDate()) {
        sqlite3_result_double(context, result.asDouble());
    } else {
        sqlite3_result_int64(context, result.asInt64());
    }
}

// The user data is the copy made by registerOn. Only std::exception is caught; the -1 length lets
// SQLite read the message up to its terminating NUL.
void call(sqlite3_context* context, int count, sqlite3_value** values) {
    const auto& function = *static_cast<const SQLFunction*>(sqlite3_user_data(context));
    try {
        std::vector<Value> arguments;
        arguments.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            arguments.push_back(argument(values[i]));
        }
        setResult(context, function.body(arguments));
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

// SQLite calls this as the destructor of the user data, so each connection frees its own copy.
void release(void* function) {
    delete static_cast<SQLFunction*>(function);
}

}  // namespace

void SQLFunction::registerOn(Tern::SQLite& database) const {
    // The connection keeps its own copy, so the function lives exactly as long as it.
    auto* copy = new SQLFunction(*this);
    // The null step and final callbacks make this a scalar function. SQLITE_DETERMINISTIC lets
    // SQLite use it in generated columns and indexes.
    int status = sqlite3_create_function_v2(database.handle(), name.c_str(), argumentCount,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC, copy, call, nullptr,
                                            nullptr, release);
    if (status != SQLITE_OK) {
        throw Tern::Error("Can't add the SQL function '" + name + "': " + sqlite3_errstr(status));
    }
}

}  // namespace Quillbox
