#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "importer/log_record.h"

namespace reqlog {

// The records of one file, in file order, and the store that owns the bytes of their texts.
// A record's `RequestTime` and `URI` are copied next to each other into large chunks that
// never move, so every view stays valid while the list grows and after it is moved; the
// views die with the list. Move-only.
class LogRecordList {
public:
    LogRecordList() = default;
    LogRecordList(LogRecordList&&) noexcept = default;
    LogRecordList& operator=(LogRecordList&&) noexcept = default;
    LogRecordList(const LogRecordList&) = delete;
    LogRecordList& operator=(const LogRecordList&) = delete;

    // Appends a record with `ID` 0, `RequestTime` "date time" and copies of the texts.
    // `date` is the 10-byte date and `time` the 8-byte time. Throws std::bad_alloc only.
    void add(std::string_view date, std::string_view time, std::int64_t durationMs,
             std::string_view uri);

    // Makes room for this many records at once. Room that is never filled is never touched:
    // it costs address space (and, on Windows, commit charge until the list dies) but no
    // resident memory, so a generous guess from the file's size spares the list its moves.
    void reserve(std::size_t records) { records_.reserve(records); }

    // The records in file order; the insert writes the generated IDs into them in place.
    std::span<LogRecord> records() { return records_; }
    std::span<const LogRecord> records() const { return records_; }
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

private:
    char* storeBytes(std::size_t size);

    std::vector<LogRecord> records_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;  // the unused end of the current chunk
    std::size_t left_ = 0;
};

}  // namespace reqlog
