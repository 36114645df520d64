// text_file_database.cpp - loading the text files into SQLite.
#include "datasource/text_file_database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "datasource/text_table.h"

namespace rvz99 {

namespace {

// Loads the matching files of a folder into an in-memory SQLite database, with a file's base name
// as schema and its ending as table. The constructor opens the connection and loads the files in
// name order; load parses one, makes sure of its schema, creates the table and inserts the rows. A
// file that fails adds a text to problems_ and the others go on. The methods share the connection
// through its name and fetch a handle when they need one.
QString quoted(QString name) {
    return u'"' + name.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

const char* sqlType(ColumnType type) {
    switch (type) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Real: return "REAL";
    case ColumnType::Text: break;
    }
    return "TEXT";
}

QString createStatement(const QString& table, const TextTable& text) {
    QStringList columns;
    // types runs parallel to columns, so both are read at the same index.
    for (qsizetype i = 0; i < text.columns.size(); ++i)
        columns << quoted(text.columns[i]) + u' ' + QLatin1String(sqlType(text.types[static_cast<std::size_t>(i)]));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
}

}  // namespace

TextFileDatabase::TextFileDatabase(const DataLink& link) {
    // Qt replaces a connection when its name is added again, so the counter gives each object a
    // name of its own.
    static int made = 0;
    connection_ = QStringLiteral("rvz99-text-files-%1").arg(++made);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        problems_ << QStringLiteral("cannot open an SQLite database: %1").arg(db.lastError().text());
        return;
    }
    // main and temp exist already; a file named so goes into them.
    schemas_ << QStringLiteral("main") << QStringLiteral("temp");
    const QDir folder(link.directory);
    // The loop below then finds no files, and the database opens without tables.
    if (!folder.exists()) problems_ << QStringLiteral("the folder %1 does not exist").arg(link.directory);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
        if (link.extensions.contains(file.suffix(), Qt::CaseInsensitive)) load(file, link);
}

TextFileDatabase::~TextFileDatabase() {
    {
        // The inner block destroys this handle before removeDatabase, which needs the connection
        // to be out of use. The false keeps the lookup from opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase TextFileDatabase::database() const { return QSqlDatabase::database(connection_, false); }

bool TextFileDatabase::haveSchema(const QString& name) {
    if (schemas_.contains(name.toLower())) return true;
    QSqlQuery attach(database());
    if (!attach.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(quoted(name)))) {
        problems_ << QStringLiteral("cannot attach the schema %1: %2").arg(name, attach.lastError().text());
        return false;
    }
    schemas_ << name.toLower();
    return true;
}

void TextFileDatabase::load(const QFileInfo& file, const DataLink& link) {
    const TextTableRead read = readTextTable(file.filePath(), link.separator);
    if (!read.ok()) {
        problems_ << read.error;
        return;
    }
    // The name is split at its last dot: a.b.txt gives the schema "a.b" and the table "txt". The
    // quoting keeps that inner dot from being read as a separator.
    const QString schema = file.completeBaseName();
    if (!haveSchema(schema)) return;
    const QString table = quoted(schema) + u'.' + quoted(file.suffix());
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Names that differ only in case, such as Olap.txt and olap.txt, mean the same table, so the
    // second one fails here and is reported.
    if (!query.exec(createStatement(table, read.table))) {
        problems_ << QStringLiteral("%1: %2").arg(file.filePath(), query.lastError().text());
        return;
    }
    const TextTable& text = read.table;
    QStringList marks;
    for (qsizetype i = 0; i < text.columns.size(); ++i) marks << QStringLiteral("?");
    // One transaction covers the rows, so a row that fails takes the earlier ones back with it,
    // and SQLite need not commit after each insert.
    db.transaction();
    // Prepared once and run for each row with new values; three columns give VALUES (?,?,?), bound
    // by position from 0.
    query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')));
    for (std::size_t row = 0; row < text.rows.size(); ++row) {
        for (qsizetype column = 0; column < text.columns.size(); ++column)
            query.bindValue(static_cast<int>(column), text.value(row, column));
        if (!query.exec()) {
            problems_ << QStringLiteral("%1: %2").arg(file.filePath(), query.lastError().text());
            db.rollback();
            return;
        }
    }
    db.commit();
}

}  // namespace rvz99
