#pragma once
// A dataset of the store (a memory table or a query) as a report dataset.
//
// Rows are read live, so a table refilled for the next document is what the
// next preparation sees; the dataset must outlive the report's use of it.
// Values come as the store keeps them: integers as integers, floats as
// floats, texts as texts, null as null. Dates, times and date-times, which
// the store keeps as their stored text ("2024-05-10 14:30:00"), are handed
// over as dates and times, so a field shows "10/05/2024 14:30:00" and date
// formats apply; a stored text that is not a date is handed over as it is.
//
// Each field may carry a display pattern ("R$ ###,###,##0.00"), used by text
// objects bound to the field that have no format of their own.
#include "report/datasource.h"

#include <QHash>

namespace zk {
class RowSet;
}

namespace zk::report {

class DataSetSource : public IDataSource
{
public:
    explicit DataSetSource(const RowSet& dataSet) : dataSet_(dataSet) {}

    // A pattern for a field, by name ignoring case; a name the dataset does
    // not have is kept for when it does.
    void setDisplayFormat(const QString& field, const QString& pattern);

    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    QString displayFormat(int field) const override;

private:
    const RowSet& dataSet_;
    QHash<QString, QString> formats_; // lower-case field name -> pattern
};

} // namespace zk::report
