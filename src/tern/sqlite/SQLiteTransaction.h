// Tern::SQLiteTransaction: a transaction on a connection for the length of a scope. It begins on
// construction; commit() makes its changes permanent; otherwise the destructor rolls it back.
// Whatever happens, the transaction ends exactly once: a COMMIT that fails is rolled back before
// the error is thrown, and the destructor then does nothing.
// The connection must outlive the transaction. Transactions do not nest.
#pragma once

namespace Tern {

class SQLite;

class SQLiteTransaction {
  public:
    enum class Mode {
        // Takes the write lock at once, so a later write cannot fail for a lock that another
        // connection took in the meantime. For transactions that write.
        Immediate,
        // Takes locks as statements need them. For transactions that only read.
        Deferred,
    };

    // Throws a Tern::Error when the transaction cannot begin (another one is open, the database
    // is locked).
    explicit SQLiteTransaction(SQLite& database, Mode mode = Mode::Immediate);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    // Commits; on failure rolls back and throws the COMMIT's error. May be called once.
    void commit();

  private:
    void rollback() noexcept;

    SQLite& database_;
    bool isOpen_ = true;
};

}  // namespace Tern
