#pragma once
// The in-memory table engine the library keeps its tables in: typed fields, named indexes over one or
// more fields, navigation in the active index's order, filters, locate, editing with unique keys, and
// persistence of a whole table as one XML data packet.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vlm::library {

enum class FieldType { Integer, DateTime, Text };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Integer;
    int size = 0;  // Text: the most characters kept; longer values are cut
};

struct IndexDef {
    std::string name;
    std::string fields;  // field names separated by ";", any letter case
    bool primary = false;
    bool unique = false;
    bool descending = false;
};

struct TableDef {
    std::string name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    std::string activeIndex;  // empty: the records' own order
};

// A local wall-clock date and time (no time zone), as the library's files keep it.
struct DateTime {
    std::int64_t msec = 0;  // milliseconds since 1970-01-01 00:00:00, local clock

    static DateTime fromSystem(std::chrono::sys_time<std::chrono::milliseconds> tp);
    static DateTime now();
    std::chrono::system_clock::time_point toSystem() const;
    // strftime-style pattern, e.g. "%d/%m/%Y".
    std::string format(const char* pattern) const;
    // The table files' form, "yyyymmddThh:mm:sszzz", the year always with four digits.
    std::string stored() const;
    auto operator<=>(const DateTime&) const = default;
};

// A field value; std::monostate is a null (cleared) field.
using Value = std::variant<std::monostate, std::int32_t, DateTime, std::string>;

class TableError : public std::runtime_error {
public:
    enum class Kind {
        KeyViolation,  // a post would repeat the key of a unique index
        BadFilter,     // the filter text is incomplete or malformed
        NoSuchField,
        NoSuchIndex,
        BadValue,        // a value that the field's type cannot take
        NotEditing,      // a field was set outside insert or edit
        NoRecord,        // an operation that needs a current record on an empty table
        Closed,          // the table is not open
        FileUnreadable,  // the file is missing, unreadable or not a data packet of this table
        FileWrite,
        PostAborted,  // the before-post handler refused the record; the edit was cancelled
    };
    TableError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
    Kind kind;
};

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Table(TableDef def);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableDef& def() const;
    const std::string& name() const;

    // File binding. open() loads the bound file (TableError::FileUnreadable when it is missing or cannot
    // be read); save() writes the whole table to it atomically; createDataSet() opens the table empty.
    void setFileName(std::filesystem::path file);
    const std::filesystem::path& fileName() const;
    void createDataSet();
    void open();
    void close();
    void save();
    // The table written to a temporary file beside its own, for a set of files to be put in place
    // together; returns that file.
    std::filesystem::path stage();
    bool active() const;
    State state() const;

    // Active index by name (case-insensitive); the empty name is the records' own order.
    void setIndexName(std::string_view name);
    const std::string& indexName() const;

    // Navigation in the active index's order over the records that pass the filter.
    void first();
    void last();
    void next();
    void prior();
    // Moves by `distance` records; returns the distance actually moved (stopping at either end).
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    bool isEmpty() const;
    int recNo() const;  // 1-based; 0 when there is no record
    void setRecNo(int recNo);

    // The filter applies only while it is switched on. Switching on (or changing the text while on)
    // checks the text: TableError::BadFilter, and nothing changes, when it is not valid.
    void setFilter(std::string text);
    const std::string& filter() const;
    void setFiltered(bool on);
    bool filtered() const;

    // The first record in active-index order (among those passing the filter) whose field equals the
    // value; text compared exactly or without regard to case. Found: it becomes current.
    bool locate(std::string_view field, const Value& value, bool caseInsensitive = false);
    // The record whose active-index fields equal `key` exactly (fewer values: a prefix of the key).
    bool findKey(const std::vector<Value>& key);

    // Fields of the current record, or of the record being inserted or edited.
    Value field(std::string_view name) const;
    Value field(int index) const;
    bool isNull(std::string_view name) const;
    std::int32_t asInteger(std::string_view name) const;  // null: 0
    std::string asString(std::string_view name) const;    // null: ""
    DateTime asDateTime(std::string_view name) const;     // null: msec 0

    // Editing. insert() starts a new record with every field null; edit() a copy of the current one.
    // setField converts between integer and text where the text is a decimal number; texts are cut to
    // the field's size. post() stores the record (TableError::KeyViolation when a unique index would
    // repeat a key: the record stays in insert or edit so the caller can cancel); the posted record
    // becomes current. deleteRecord() removes the current record; the next one becomes current.
    void insert();
    void edit();
    void setField(std::string_view name, const Value& value);
    void setField(int index, const Value& value);
    void clearField(std::string_view name);
    void post();
    void cancel();
    void deleteRecord();
    void emptyTable();

    // Runs after each deleteRecord(). The before-post handler may throw to refuse the record: the edit
    // is then cancelled and post() throws TableError::PostAborted carrying the handler's message.
    void setAfterDelete(std::function<void(Table&)> handler);
    void setBeforePost(std::function<void(Table&)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace vlm::library
