#include "importer/log_record_list.h"

#include <algorithm>
#include <cstring>

namespace reqlog {
namespace {

constexpr std::size_t chunkSize = std::size_t{1} << 20;
// A text this large that does not fit the current chunk gets a block of its own, so that
// the end of a chunk is never given up for more than this many bytes.
constexpr std::size_t ownBlockFrom = 4096;
constexpr std::size_t firstCapacity = 1024;

}  // namespace

char* LogRecordList::storeBytes(std::size_t size) {
    if (size > left_) {
        if (size >= ownBlockFrom) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            return chunks_.back().get();
        }
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize));
        free_ = chunks_.back().get();
        left_ = chunkSize;
    }
    char* bytes = free_;
    free_ += size;
    left_ -= size;
    return bytes;
}

void LogRecordList::add(std::string_view date, std::string_view time, std::int64_t durationMs,
                        std::string_view uri) {
    if (records_.size() == records_.capacity()) {
        // A quarter more each time keeps the unused tail of the vector small.
        std::size_t capacity = records_.capacity();
        records_.reserve(std::max(firstCapacity, capacity + capacity / 4));
    }
    std::size_t stampSize = date.size() + 1 + time.size();
    char* bytes = storeBytes(stampSize + uri.size());
    std::memcpy(bytes, date.data(), date.size());
    bytes[date.size()] = ' ';
    std::memcpy(bytes + date.size() + 1, time.data(), time.size());
    if (!uri.empty()) std::memcpy(bytes + stampSize, uri.data(), uri.size());

    LogRecord& record = records_.emplace_back();
    record.RequestTime = std::string_view(bytes, stampSize);
    if (!uri.empty()) record.URI = std::string_view(bytes + stampSize, uri.size());
    record.DurationMs = durationMs;
}

}  // namespace reqlog
