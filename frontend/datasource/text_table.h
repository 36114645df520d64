// text_table.h - one text file read as a table: its first row names the
// columns, every further row holds one field per column, separated by one
// character, without quoting. A column whose every non-empty field looks
// like a number is typed as a number, so that SQL sums and sorts it as one.
#ifndef RVZ99_TEXT_TABLE_H
#define RVZ99_TEXT_TABLE_H

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace rvz99 {

enum class ColumnType { Integer, Real, Text };

struct TextTable {
    QStringList columns;
    std::vector<ColumnType> types;  // one per column
    std::vector<QStringList> rows;

    // The field as the SQL value of its column's type (null when empty).
    QVariant value(std::size_t row, qsizetype column) const;
};

struct TextTableRead {
    TextTable table;
    QString error;  // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// Reads a UTF-8 text file; blank lines are skipped, a CR before a line end
// dropped. Malformed: no header, an empty or repeated column name, a row
// whose field count differs from the header's.
TextTableRead readTextTable(const QString& path, QChar separator);

}  // namespace rvz99

#endif
