// record_set.h - the record set of the data-source control: the query of its
// record source, run over the text files of the data link that its
// connection string names, with the rows in a model that a grid shows.
#ifndef RVZ99_RECORD_SET_H
#define RVZ99_RECORD_SET_H

#include <QSqlQueryModel>
#include <QString>
#include <memory>

namespace rvz99 {

class TextFileDatabase;

class RecordSet {
public:
    RecordSet();
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    QString connectionString;
    QString recordSource;

    // Reads the data-link file and the text files again and runs the record
    // source. On any failure the model is left empty and error() tells why.
    bool requery();
    const QString& error() const { return error_; }
    QSqlQueryModel* model() { return &model_; }

private:
    bool fail(const QString& why);

    QSqlQueryModel model_;
    std::unique_ptr<TextFileDatabase> database_;
    QString error_;
};

}  // namespace rvz99

#endif
