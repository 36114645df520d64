// text_file_database.h - the text files of a data link's folder as tables of
// an SQLite database held in memory. The file olap.txt becomes the table
// "txt" of the attached schema "olap", so that the record source
// "select * from olap.txt" runs as written, and any other SQL over the files
// works as SQL does. The files are read when the database is made: make a
// new one to see their current contents.
#ifndef RVZ99_TEXT_FILE_DATABASE_H
#define RVZ99_TEXT_FILE_DATABASE_H

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "datasource/data_link.h"

class QFileInfo;

namespace rvz99 {

class TextFileDatabase {
public:
    explicit TextFileDatabase(const DataLink& link);
    ~TextFileDatabase();
    TextFileDatabase(const TextFileDatabase&) = delete;
    TextFileDatabase& operator=(const TextFileDatabase&) = delete;

    QSqlDatabase database() const;
    // The files left out (malformed, or not loadable), one text each.
    const QStringList& problems() const { return problems_; }

private:
    void load(const QFileInfo& file, const DataLink& link);
    bool haveSchema(const QString& name);

    QString connection_;
    QSet<QString> schemas_;
    QStringList problems_;
};

}  // namespace rvz99

#endif
