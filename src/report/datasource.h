#pragma once
// Datasets as the report layer sees them: named, read-only tables of values.
//
// Callers adapt their own tables (memory tables, query results) to
// IDataSource; templates address them by name and field, both
// case-insensitively, as "[Dataset."field"]".
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace zk::report {

class IDataSource
{
public:
    virtual ~IDataSource() = default;

    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // The value of a field in a row; an invalid QVariant is a null value.
    virtual QVariant value(int row, int field) const = 0;
    // The field's own display pattern (for example "R$ ###,###,##0.00"), used
    // by text objects bound to the field that carry no format of their own.
    virtual QString displayFormat(int /*field*/) const { return {}; }

    // Index of a field by name, ignoring case; -1 when there is none. The
    // default scans fieldNames(); sources with many fields keep an index.
    virtual int fieldIndex(const QString& name) const;
};

// A plain table held in memory: fixed fields, rows of values.
class MemoryDataSource : public IDataSource
{
public:
    explicit MemoryDataSource(QStringList fields = {});

    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    QVariant value(int row, int field) const override;
    QString displayFormat(int field) const override;
    int fieldIndex(const QString& name) const override;

    // Adds a field (when new) and returns its index, in constant time.
    int addField(const QString& name);
    void setDisplayFormat(const QString& field, const QString& pattern);
    // Appends a row; values are given in field order, missing ones are null.
    void appendRow(std::vector<QVariant> values);
    // Appends a row from name/value pairs; unknown names add fields.
    void appendRecord(const QVariantMap& record);

private:
    QStringList fields_;
    QHash<QString, int> index_; // case-folded name -> first field of that name
    QHash<int, QString> formats_;
    std::vector<std::vector<QVariant>> rows_;
};

// The datasets registered with a report, looked up by name ignoring case.
class DataSourceSet
{
public:
    void add(const QString& name, std::shared_ptr<const IDataSource> source);
    void clear() { sources_.clear(); }
    std::shared_ptr<const IDataSource> find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, std::pair<QString, std::shared_ptr<const IDataSource>>> sources_;
};

} // namespace zk::report
