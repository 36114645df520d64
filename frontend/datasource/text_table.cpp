// text_table.cpp - reading and typing a text table.
#include "datasource/text_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace rvz99 {

namespace {

// Digits with an optional sign, within 64 bits.
bool looksInteger(const QString& field) {
    // toLongLong also accepts surrounding blanks, so the pattern is what turns " 42" away.
    static const QRegularExpression digits(QStringLiteral(R"(^[+-]?\d+$)"));
    bool fits = false;
    field.toLongLong(&fits);
    // The conversion supplies the range: 9223372036854775808 is all digits but one past the 64-bit
    // limit, so it is not an integer here and typeOf goes on to try it as a real.
    return fits && digits.match(field).hasMatch();
}

bool looksReal(const QString& field) {
    // Digits are needed on at least one side of the point: "3.", ".5" and "1e-3" pass, while ".",
    // "1,5" and "nan" do not.
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return decimal.match(field).hasMatch();
}

ColumnType typeOf(const TextTable& table, qsizetype column) {
    // The type starts at the narrowest and only widens, so one pass is enough. Fields "1", "2.5",
    // "x" take it from Integer to Real to Text.
    ColumnType type = ColumnType::Integer;
    bool anyValue = false;
    for (const QStringList& row : table.rows) {
        const QString& field = row[column];
        if (field.isEmpty()) continue;
        anyValue = true;
        // No else before the next test: a field that has just ended Integer must itself be tried
        // as a real. Earlier integers need no second look, since whatever passes looksInteger also
        // fits the real pattern.
        if (type == ColumnType::Integer && !looksInteger(field)) type = ColumnType::Real;
        if (type == ColumnType::Real && !looksReal(field)) return ColumnType::Text;
    }
    return anyValue ? type : ColumnType::Text;
}

QString checkHeader(const QStringList& columns) {
    QSet<QString> seen;
    for (const QString& name : columns) {
        // Trimming serves this test only. Names are kept and compared as written, so "a", " a" and
        // "A" count as three different columns.
        if (name.trimmed().isEmpty()) return QStringLiteral("an empty column name in the header");
        if (seen.contains(name)) return QStringLiteral("the column name \"%1\" is repeated").arg(name);
        seen.insert(name);
    }
    return {};
}

}  // namespace

QVariant TextTable::value(std::size_t row, qsizetype column) const {
    const QString& field = rows[row][column];
    switch (types[static_cast<std::size_t>(column)]) {
    case ColumnType::Integer:
        // An empty text would convert to 0, so the typed null keeps a blank field apart from a
        // real zero.
        return field.isEmpty() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(field.toLongLong());
    case ColumnType::Real:
        return field.isEmpty() ? QVariant(QMetaType::fromType<double>()) : QVariant(field.toDouble());
    case ColumnType::Text:
        break;
    }
    return field;
}

TextTableRead readTextTable(const QString& path, QChar separator) {
    TextTableRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return read;
    }
    TextTable& table = read.table;
    bool haveHeader = false;
    // The number counts blank lines too, so an error message gives the line as an editor shows it.
    for (int number = 1; !file.atEnd(); ++number) {
        QString line = QString::fromUtf8(file.readLine());
        // The line feed has to go first, because the CR stands before it. The last line may have
        // neither.
        if (line.endsWith(u'\n')) line.chop(1);
        if (line.endsWith(u'\r')) line.chop(1);
        // With a tab as separator, a row of nothing but tabs counts as blank; a row ",," under a
        // comma does not, and gives three empty fields.
        if (line.trimmed().isEmpty()) continue;
        QStringList fields = line.split(separator);
        if (!haveHeader) {
            read.error = checkHeader(fields);
            if (!read.ok()) {
                read.error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(read.error);
                return read;
            }
            table.columns = std::move(fields);
            haveHeader = true;
        } else if (fields.size() != table.columns.size()) {
            read.error = QStringLiteral("%1:%2: %3 fields where the header has %4")
                             .arg(path).arg(number).arg(fields.size()).arg(table.columns.size());
            return read;
        } else {
            table.rows.push_back(std::move(fields));
        }
    }
    if (!haveHeader) {
        read.error = QStringLiteral("%1: no header row (the file is empty)").arg(path);
        return read;
    }
    // Types come last because a single late row can widen a column. A file with only a header gets
    // Text for every column.
    for (qsizetype column = 0; column < table.columns.size(); ++column) table.types.push_back(typeOf(table, column));
    return read;
}

}  // namespace rvz99
