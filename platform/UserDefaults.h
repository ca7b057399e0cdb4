#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

/**
 * The per-user typed key-value store: one SQLite table
 * defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value).
 *
 * Every set is its own committed transaction (WAL, synchronous=FULL), so a
 * value is durable when the call returns. A value stored under another kind
 * than the one asked for reads as absent. A file that is not a database is
 * moved aside (never deleted) and a fresh store is made.
 */
class UserDefaults final
{
public:
    enum class Kind { Text, Integer, Real, Bool, Data };

    // $XDG_CONFIG_HOME/<bundleId>/defaults.sqlite
    static QString defaultPath(const QString &bundleId);

    explicit UserDefaults(const QString &path);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // False when the file could not be opened at all; the store then lives
    // in memory for this run so that the program keeps working.
    [[nodiscard]] bool isPersistent() const { return m_persistent; }
    QString path() const { return m_path; }
    // Where a corrupt file was moved to when this store was opened, if it was.
    QString movedAsidePath() const { return m_movedAside; }

    // What went wrong when the file was opened, for the user; empty if nothing did.
    QString openingProblem() const { return m_openingProblem; }
    // Set while writes to the file fail (what the user should know), else empty.
    QString writeProblem() const { return m_writeProblem; }
    // Told the first time a write fails in this run.
    void setProblemHandler(std::function<void(const QString &problem)> handler)
    {
        m_problemHandler = std::move(handler);
    }

    bool contains(QAnyStringView key) const;
    std::optional<Kind> kindForKey(QAnyStringView key) const;
    std::optional<QString> stringForKey(QAnyStringView key) const;
    std::optional<qint64> integerForKey(QAnyStringView key) const;
    std::optional<double> doubleForKey(QAnyStringView key) const;
    std::optional<bool> boolForKey(QAnyStringView key) const;
    std::optional<QByteArray> dataForKey(QAnyStringView key) const;

    [[nodiscard]] bool setString(QAnyStringView key, const QString &value);
    [[nodiscard]] bool setInteger(QAnyStringView key, qint64 value);
    [[nodiscard]] bool setDouble(QAnyStringView key, double value);
    [[nodiscard]] bool setBool(QAnyStringView key, bool value);
    [[nodiscard]] bool setData(QAnyStringView key, const QByteArray &value);
    [[nodiscard]] bool removeObject(QAnyStringView key);

private:
    struct StatementDeleter
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    enum class OpenResult { Ok, NotADatabase, Failed };
    OpenResult openFile(const QString &path);
    void openInMemory();
    [[nodiscard]] bool prepareStatements();
    void closeDatabase();
    void moveAside();
    QString movedAsideProblem(size_t kept) const;

    // Runs the select for key; returns the statement positioned on its row,
    // or nullptr when absent. A damaged file is salvaged first.
    sqlite3_stmt *lookup(QAnyStringView key) const;
    static std::optional<Kind> storedKind(sqlite3_stmt *row);
    // lookup(), and nullptr also when the row is of another kind.
    sqlite3_stmt *selectRow(QAnyStringView key, Kind kind) const;
    // Binds the key and kind, lets bindValue bind the value, runs it; a store
    // found damaged on the way is salvaged and the write tried once more.
    [[nodiscard]] bool write(QAnyStringView key, Kind kind,
                             const std::function<void(sqlite3_stmt *)> &bindValue);
    // Copies every row that can still be read into a fresh file and keeps
    // the damaged one aside.
    bool salvage();
    // Every write and removal ends here: says a failing run of them once.
    [[nodiscard]] bool noteWriteResult(int rc, QAnyStringView key);

    QString m_path;
    QString m_movedAside;
    bool m_persistent = false;
    sqlite3 *m_db = nullptr;
    Statement m_select;
    Statement m_upsert;
    Statement m_delete;
    QByteArray m_boundKey; // keeps the bound key bytes alive during a step
    QString m_openingProblem;
    QString m_writeProblem;
    bool m_writeProblemTold = false;
    std::function<void(const QString &)> m_problemHandler;
};
