#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "mysql/value.h"
#include "orm/schema.h"

namespace reqlog::orm {

// One field of record type T: its name and the member that holds it.
template <class T>
struct Field {
    std::string_view name;
    std::int64_t T::*integer = nullptr;
    std::string_view T::*text = nullptr;
};

template <class T>
constexpr Field<T> field(std::string_view name, std::int64_t T::*member) {
    return Field<T>{name, member, nullptr};
}

template <class T>
constexpr Field<T> field(std::string_view name, std::string_view T::*member) {
    return Field<T>{name, nullptr, member};
}

// The records of one insert, seen through their mapping: what the batch insert reads from
// them and writes back.
class RecordSet {
public:
    virtual std::size_t size() const = 0;
    // Appends the INSERT values of record i, in column order. Texts are views into the
    // record, valid while it is.
    virtual void appendValues(std::size_t i, std::vector<mysql::Value>& out) const = 0;
    // Stores a generated key in record i; does nothing when the mapping has no key.
    virtual void setKey(std::size_t i, std::int64_t id) = 0;

protected:
    ~RecordSet() = default;
};

// The mapping of record type T to its table: the fields in their order, and the table that
// T's TableName() gives for a new, empty record.
template <class T>
class Model {
public:
    Model(std::initializer_list<Field<T>> fields) : fields_(fields) {
        std::vector<FieldInfo> infos;
        for (const Field<T>& f : fields_) {
            infos.push_back({f.name, f.integer ? FieldKind::int64 : FieldKind::text});
        }
        schema_ = makeSchema(T{}.TableName(), infos);
    }

    const Schema& schema() const { return schema_; }

    void appendValues(const T& record, std::vector<mysql::Value>& out) const {
        for (std::size_t index : schema_.insertFields) {
            const Field<T>& f = fields_[index];
            out.push_back(f.integer ? mysql::intValue(record.*f.integer) : mysql::textValue(record.*f.text));
        }
    }

    void setKey(T& record, std::int64_t id) const {
        if (schema_.hasKey()) record.*fields_[schema_.key].integer = id;
    }

private:
    std::vector<Field<T>> fields_;
    Schema schema_;
};

// A span of records of type T as a RecordSet; it borrows both the model and the records.
template <class T>
class ModelRecords final : public RecordSet {
public:
    ModelRecords(const Model<T>& model, std::span<T> records) : model_(model), records_(records) {}

    std::size_t size() const override { return records_.size(); }
    void appendValues(std::size_t i, std::vector<mysql::Value>& out) const override {
        model_.appendValues(records_[i], out);
    }
    void setKey(std::size_t i, std::int64_t id) override { model_.setKey(records_[i], id); }

private:
    const Model<T>& model_;
    std::span<T> records_;
};

}  // namespace reqlog::orm
