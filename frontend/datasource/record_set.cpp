// record_set.cpp - running the record source over the text files.
#include "datasource/record_set.h"

#include <QSqlError>
#include <QSqlQuery>

#include "datasource/data_link.h"
#include "datasource/text_file_database.h"

namespace rvz99 {

// Rebuilds everything at each requery: the old query and database go, the data link is read, its
// files are loaded into a new database, and the finished query moves into the model. Failing steps
// return through fail, which stores the reason, while the model stays empty from the clearing at
// the start.
RecordSet::RecordSet() = default;

// Members are destroyed in reverse order, database_ before model_, so the model must drop its
// query here first.
RecordSet::~RecordSet() { model_.clear(); }

bool RecordSet::fail(const QString& why) {
    error_ = why;
    return false;
}

bool RecordSet::requery() {
    error_.clear();
    // The model holds a query on the old database: let it go first.
    model_.clear();
    database_.reset();
    const QString linkFile = dataLinkFileOf(connectionString);
    if (linkFile.isEmpty())
        return fail(QStringLiteral("the connection string \"%1\" names no data-link file (FILE NAME=...)")
                        .arg(connectionString));
    const DataLinkRead link = readDataLink(linkFile);
    if (!link.ok()) return fail(link.error);
    database_ = std::make_unique<TextFileDatabase>(link.link);
    QSqlQuery query(database_->database());
    if (!query.exec(recordSource)) {
        const QSqlError error = query.lastError();
        QString why = QStringLiteral("the query \"%1\" failed: %2")
                          .arg(recordSource, error.databaseText().isEmpty() ? error.text() : error.databaseText());
        // A table may be unknown to the query just because its file was left out, so those reasons
        // join the message.
        for (const QString& problem : database_->problems()) why += QStringLiteral("\n  left out: ") + problem;
        return fail(why);
    }
    // The model fetches SQLite rows in batches; fetching the rest at once makes rowCount the full
    // count.
    model_.setQuery(std::move(query));
    while (model_.canFetchMore()) model_.fetchMore();
    return true;
}

}  // namespace rvz99
