// fixture.h - what the frontend tests share: a working folder laid out as the
// window expects it, the fixture table read back, and the aggregation that
// the model should compute, done here independently.
#ifndef RVZ99_TESTS_FIXTURE_H
#define RVZ99_TESTS_FIXTURE_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace fixture {

// A temporary folder holding the model, a table as vendas.csv, the data-link
// file and the help page; the process works in it while the object lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& table = QStringLiteral("vendas.csv"));
    ~WorkingFolder();
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

struct Csv {
    QStringList header;
    std::vector<QStringList> rows;
};
Csv readCsv(const QString& path, QChar separator = u',');
// The lines of a text file, without their line ends.
QStringList readLines(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// The rows "a1,a2,...,measure" of the groups of the table by the attributes,
// the measure Vendas folded with add from 0 or mul from 1 in 32 bits; sorted.
QStringList aggregate(const Csv& table, const QStringList& attributes, bool multiply);

QString testData(const QString& name);  // a file of tests/frontend/data
QString installed(const QString& name);  // a file of frontend/data

}  // namespace fixture

#endif
