/*
 * Holds one connection and a cache of its prepared statements keyed by SQL text, in
 * most-recently-used order. statements_ is a list with the newest entry at the front, and index_
 * maps each SQL text to its list node. bind() and bindAll() turn Values into typed SQLite
 * bindings.
 */
#include "store/StoreConnection.h"

#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox {

StoreConnection::StoreConnection(std::unique_ptr<Tern::SQLite> database)
    : database_(std::move(database)) {}

StoreConnection::~StoreConnection() {
    // Statements go before the connection they were prepared on.
    index_.clear();
    statements_.clear();
}

Tern::SQLiteStatement& StoreConnection::statement(const std::string& sql) {
    auto found = index_.find(sql);
    if (found != index_.end()) {
        // splice moves the node without invalidating the iterator stored in index_, and it makes
        // the hit the most recent.
        statements_.splice(statements_.begin(), statements_, found->second);
        return *found->second->second;
    }
    auto prepared = database_->prepare(sql);
    statements_.emplace_front(sql, std::move(prepared));
    index_[sql] = statements_.begin();
    // Past capacity, the least recently used statement at the back is dropped together with its
    // index entry; a reference returned earlier stays valid only until its statement is dropped.
    if (statements_.size() > capacity) {
        index_.erase(statements_.back().first);
        statements_.pop_back();
    }
    return *statements_.front().second;
}

void StoreConnection::bind(Tern::SQLiteStatement& statement, int index, const Value& value) {
    if (value.isNil()) {
        statement.bindNull(index);
    } else if (value.isString()) {
        statement.bindText(index, value.asString());
    } else if (value.isBinary()) {
        const auto& bytes = value.asBinary();
        statement.bindBlob(index, bytes.data(), bytes.size());
    } else if (value.isDouble() || value.isDate()) {
        statement.bindDouble(index, value.asDouble());
    } else if (value.isObjectID()) {
        statement.bindInt64(index, value.asObjectID().key());
    } else {
        statement.bindInt64(index, value.asInt64());
    }
}

void StoreConnection::bindAll(Tern::SQLiteStatement& statement, const std::vector<Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite parameters count from 1, so values[0] binds ?1.
        bind(statement, static_cast<int>(i + 1), values[i]);
    }
}

}  // namespace Quillbox
