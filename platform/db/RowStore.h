#pragma once

// Storage of a dataset's rows. Internal to the data layer.

#include "platform/db/Connection.h"

#include <QVariant>

#include <vector>

namespace quendal::db::detail {

class RowStore {
public:
    virtual ~RowStore() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    // True when the rows can be edited in place.
    virtual bool isMemory() const { return false; }
};

// Rows held as values, editable.
class MemoryRowStore final : public RowStore {
public:
    explicit MemoryRowStore(std::vector<QVariantList> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override { return m_rows[size_t(row)].value(column); }
    bool isNull(int row, int column) const override { return value(row, column).isNull(); }
    bool isMemory() const override { return true; }
    std::vector<QVariantList>& rows() { return m_rows; }

private:
    std::vector<QVariantList> m_rows;
};

// Rows of a server result, decoded when read.
class ResultRowStore final : public RowStore {
public:
    explicit ResultRowStore(ResultPtr result);
    int rowCount() const override { return m_rowCount; }
    QVariant value(int row, int column) const override;
    bool isNull(int row, int column) const override;

private:
    ResultPtr m_result;
    int m_rowCount;
    std::vector<unsigned> m_oids;
};

// Copies any store into editable rows.
std::vector<QVariantList> materialize(const RowStore& store, int columns);

} // namespace quendal::db::detail
