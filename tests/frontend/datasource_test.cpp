// datasource_test.cpp - the data-source layer: the data-link file, the text
// files as SQL tables queried by the record source as written, the typing of
// their columns, and what a missing or malformed file gives.
#include <QDir>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

#include "datasource/data_control.h"
#include "datasource/data_link.h"
#include "datasource/record_set.h"
#include "fixture.h"

namespace {

// Standard error while it lives, written to a file and read back by text().
class CapturedStderr {
public:
    // Everything sent to descriptor 2 from here on lands in the file, whether through stdio or by
    // a direct write. The flush comes before the switch so that text buffered earlier still goes
    // to the real standard error. dup keeps a second descriptor on the real one for restore().
    CapturedStderr() {
        // A QTemporaryFile has no descriptor until it is opened, so this has to come before
        // handle() is used.
        file_.open();
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(file_.handle(), 2);
    }
    ~CapturedStderr() { restore(); }
    // Reading ends the capture: restore() pushes what stdio still buffers into the file, and later
    // output goes to the real standard error again. The seek is needed because the duplicated
    // descriptor shares its offset with the file, which the writes have left at the end.
    QString text() {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore() {
        // A negative saved_ means the stream is already back, so the destructor does nothing after
        // a call of text().
        if (saved_ < 0) return;
        // Flushed while descriptor 2 is still the file; after the dup2 the buffered text would go
        // to the real stream and be lost to text().
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// A folder of text files with a data-link file, the process working in it.
struct Folder {
    Folder() : previous(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    // The process leaves the folder before the members are destroyed, so QTemporaryDir does not
    // remove the directory the process stands in.
    ~Folder() { QDir::setCurrent(previous); }
    void write(const QString& name, const QByteArray& bytes) const { fixture::writeFile(dir.filePath(name), bytes); }
    QTemporaryDir dir;
    QString previous;
};

// The rows of a query as "field,field" lines, in the order given.
QStringList rowsOf(QSqlQueryModel& model) {
    QStringList lines;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList fields;
        // A null becomes an empty string, and a comma inside a field is not quoted: one field
        // "x,y" gives the same line as the two fields x and y.
        for (int c = 0; c < model.columnCount(); ++c) fields << model.index(r, c).data().toString();
        lines << fields.join(u',');
    }
    return lines;
}

// Runs one statement through the data-link file of the current folder, so a Folder holding that
// file has to exist first. The record set stays a member because the tests read its model and its
// error text after the constructor is done.
struct Query {
    explicit Query(const QString& sql) {
        records.connectionString = QStringLiteral("FILE NAME=./rvz99.UDL");
        records.recordSource = sql;
        ok = records.requery();
    }
    rvz99::RecordSet records;
    bool ok;
};

// Sets the directory alone, leaving extensions and separator at their defaults. The tests using it
// rely on these defaults to cover .txt and .csv files split at commas.
const QByteArray kDefaultLink = "directory = .\n";

}  // namespace

class DataSourceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test: it calls it to build the table for
    // the slot of the same name, which then runs once per row and picks up the values with QFETCH.
    void connectionStringNamesTheDataLinkFile_data();
    void connectionStringNamesTheDataLinkFile();
    void recordSourceRunsAsWrittenOverTheFile();
    void numberLikeColumnsAreNumbers_data();
    void numberLikeColumnsAreNumbers();
    void anyOtherSqlOverTheFiles();
    void requeryReadsTheFilesAgain();
    void dataLinkSettingsChooseTheFilesAndTheirSeparator();
    void missingOrMalformedFileGivesAnEmptyGridAndAMessage_data();
    void missingOrMalformedFileGivesAnEmptyGridAndAMessage();
};

void DataSourceTest::connectionStringNamesTheDataLinkFile_data() {
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("file");
    QTest::newRow("alone") << "FILE NAME=./rvz99.UDL" << "./rvz99.UDL";
    // The key matches in lower case, the blanks around the equals sign and before the semicolon
    // are dropped, and the item after it is not taken along.
    QTest::newRow("among other items, any case") << "Provider=x; file name = a/b.UDL ;Mode=1" << "a/b.UDL";
    QTest::newRow("none") << "Provider=x" << "";
}

void DataSourceTest::connectionStringNamesTheDataLinkFile() {
    QFETCH(QString, connection);
    QFETCH(QString, file);
    QCOMPARE(rvz99::dataLinkFileOf(connection), file);
}

void DataSourceTest::recordSourceRunsAsWrittenOverTheFile() {
    Folder folder;
    // The installed data-link file is used here in place of kDefaultLink, so its own settings have
    // to make olap.txt readable as a table split at commas.
    fixture::writeFile(folder.dir.filePath(QStringLiteral("rvz99.UDL")),
                       fixture::readLines(fixture::installed(QStringLiteral("rvz99.UDL"))).join(u'\n').toUtf8());
    const QByteArray text = "Ano,Região,Vendas\n2020,Norte,22\n2021,Sul,-3\n";
    folder.write(QStringLiteral("olap.txt"), text);
    Query query(QStringLiteral("select * from olap.txt"));
    QVERIFY2(query.ok, qPrintable(query.records.error()));
    QSqlQueryModel& model = *query.records.model();
    // The expected header and rows come from the very text written to the file, so names, order
    // and values must all survive, "-3" included. SkipEmptyParts drops the empty piece after the
    // last newline.
    const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(model.record().count(), 3);
    QStringList header;
    for (int c = 0; c < 3; ++c) header << model.record().fieldName(c);
    QCOMPARE(header.join(u','), lines.front());
    QCOMPARE(rowsOf(model), lines.mid(1));
}

void DataSourceTest::numberLikeColumnsAreNumbers_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("sqlType");
    QTest::newRow("integers") << QStringList{"7", "-12", "+3"} << "INTEGER";
    QTest::newRow("integers with an empty field") << QStringList{"7", "", "30"} << "INTEGER";
    // One value with a fraction or an exponent makes the whole column REAL, the plain 2 included.
    QTest::newRow("decimals") << QStringList{"1.5", "2", "-.25", "1e3"} << "REAL";
    QTest::newRow("a word among numbers") << QStringList{"1", "x", "2"} << "TEXT";
    // The blank before the 1 is enough to make the column text; fields are not trimmed before they
    // are typed.
    QTest::newRow("numbers with blanks") << QStringList{" 1", "2"} << "TEXT";
    // Empty fields do not stop a column from being a number, but with nothing else in it there is
    // no number to go by, and it stays text.
    QTest::newRow("only empty fields") << QStringList{"", ""} << "TEXT";
}

void DataSourceTest::numberLikeColumnsAreNumbers() {
    QFETCH(QStringList, values);
    QFETCH(QString, sqlType);
    Folder folder;
    folder.write(QStringLiteral("rvz99.UDL"), kDefaultLink);
    // The values 7, empty and 30 give the lines "c,d", "7,x", ",x" and "30,x". The second column
    // keeps an empty value from becoming an empty line.
    folder.write(QStringLiteral("t.csv"), ("c,d\n" + values.join(QStringLiteral(",x\n")) + ",x\n").toUtf8());
    Query declared(QStringLiteral("select type from pragma_table_info('csv', 't') where name = 'c'"));
    QVERIFY2(declared.ok, qPrintable(declared.records.error()));
    QCOMPARE(rowsOf(*declared.records.model()), QStringList{sqlType});
    // An empty field is no value at all in a number column.
    Query empties(QStringLiteral("select count(*) from t.csv where c is null"));
    QVERIFY(empties.ok);
    // A default QString equals "", so this counts the empty fields. The values 7, empty and 30
    // give one null, while the two empty fields of the TEXT row give none, being kept there as
    // empty strings.
    const auto empty = std::count(values.begin(), values.end(), QString());
    QCOMPARE(rowsOf(*empties.records.model()), QStringList{QString::number(sqlType == QLatin1String("TEXT") ? 0 : empty)});
}

void DataSourceTest::anyOtherSqlOverTheFiles() {
    Folder folder;
    folder.write(QStringLiteral("rvz99.UDL"), kDefaultLink);
    QVERIFY(QFile::copy(fixture::testData(QStringLiteral("vendas.csv")), folder.dir.filePath(QStringLiteral("vendas.csv"))));
    folder.write(QStringLiteral("regioes.txt"), "Região,Sigla\nNorte,N\nSul,S\nNordeste,NE\n");
    const fixture::Csv table = fixture::readCsv(fixture::testData(QStringLiteral("vendas.csv")));
    // Grouping and a numeric order over one file...
    Query grouped(QStringLiteral("select Região, sum(Vendas) from vendas.csv group by Região order by sum(Vendas) desc"));
    QVERIFY2(grouped.ok, qPrintable(grouped.records.error()));
    QStringList rows = rowsOf(*grouped.records.model());
    // section(',', 1) is all that follows the first comma, here the sum. It is compared as a
    // number because text order would put 9 above 10.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows[i - 1].section(u',', 1).toLongLong() >= rows[i].section(u',', 1).toLongLong());
    // The order by sum has been checked by now, so the rows can be sorted as text to line up with
    // aggregate(), which returns its lines that way. That helper adds in 32 bits, so the two agree
    // while each sum fits.
    rows.sort();
    QCOMPARE(rows, fixture::aggregate(table, {QStringLiteral("Região")}, false));
    // ...and a join of two.
    Query joined(QStringLiteral("select count(*) from vendas.csv v join regioes.txt r on r.Região = v.Região where r.Sigla = 'S'"));
    QVERIFY2(joined.ok, qPrintable(joined.records.error()));
    const auto south = std::count_if(table.rows.begin(), table.rows.end(),
                                     [&](const QStringList& row) { return row[0] == QStringLiteral("Sul"); });
    QCOMPARE(rowsOf(*joined.records.model()), QStringList{QString::number(south)});
}

void DataSourceTest::requeryReadsTheFilesAgain() {
    Folder folder;
    folder.write(QStringLiteral("rvz99.UDL"), kDefaultLink);
    folder.write(QStringLiteral("olap.txt"), "Vendas\n1\n");
    // One record set is kept for both runs, where Query would make a new one each time. The second
    // file has another column and another number of rows, so columns or rows kept from the first
    // run would show.
    rvz99::RecordSet records;
    records.connectionString = QStringLiteral("FILE NAME=./rvz99.UDL");
    records.recordSource = QStringLiteral("select * from olap.txt");
    QVERIFY(records.requery());
    QCOMPARE(rowsOf(*records.model()), QStringList{"1"});
    folder.write(QStringLiteral("olap.txt"), "Ano,Vendas\n2020,5\n2021,6\n");
    QVERIFY(records.requery());
    QCOMPARE(rowsOf(*records.model()), (QStringList{"2020,5", "2021,6"}));
}

void DataSourceTest::dataLinkSettingsChooseTheFilesAndTheirSeparator() {
    Folder folder;
    QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("tables")));
    folder.write(QStringLiteral("rvz99.UDL"), "# tables elsewhere\ndirectory = tables\nextensions = dat\nseparator = tab\n");
    // The comma belongs to the second field because this data link splits at tabs; split at
    // commas, the header would be the single column "a\tb" and b would not exist.
    folder.write(QStringLiteral("tables/olap.dat"), "a\tb\n1\tx,y\n");
    // This file is well formed for commas and lies in the same directory, so it is there to be
    // found if the extensions setting were ignored.
    folder.write(QStringLiteral("tables/olap.txt"), "a,b\n9,9\n");
    Query dat(QStringLiteral("select b from olap.dat"));
    QVERIFY2(dat.ok, qPrintable(dat.records.error()));
    QCOMPARE(rowsOf(*dat.records.model()), QStringList{"x,y"});
    Query txt(QStringLiteral("select * from olap.txt"));
    QVERIFY(!txt.ok);  // not an extension of this data link
}

void DataSourceTest::missingOrMalformedFileGivesAnEmptyGridAndAMessage_data() {
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("olap");  // empty: no olap.txt
    QTest::addColumn<QString>("reason");
    QTest::newRow("no olap.txt") << kDefaultLink << QByteArray() << "no such table: olap.txt";
    QTest::newRow("a row short of a field") << kDefaultLink << QByteArray("a,b\n1,2\n3\n") << "olap.txt:3: 1 fields where the header has 2";
    // A lone newline stands for the empty file, since an empty byte array in this column means
    // that no file is written at all.
    QTest::newRow("an empty file") << kDefaultLink << QByteArray("\n") << "olap.txt: no header row";
    QTest::newRow("a repeated column") << kDefaultLink << QByteArray("a,a\n1,2\n") << "\"a\" is repeated";
    QTest::newRow("no data-link file") << QByteArray() << QByteArray("a\n1\n") << "cannot open the data-link file ./rvz99.UDL";
    QTest::newRow("a data-link file with an unknown setting") << QByteArray("colour = red\n") << QByteArray("a\n1\n")
                                                            << "rvz99.UDL:1: unknown setting \"colour\"";
}

void DataSourceTest::missingOrMalformedFileGivesAnEmptyGridAndAMessage() {
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, olap);
    QFETCH(QString, reason);
    Folder folder;
    if (!link.isEmpty()) folder.write(QStringLiteral("rvz99.UDL"), link);
    if (!olap.isEmpty()) folder.write(QStringLiteral("olap.txt"), olap);
    QTableView grid;
    rvz99::DataControl control;
    // The object name is what the message has to carry after "rvz99: ", which is how a reader
    // tells which control failed.
    control.setObjectName(QStringLiteral("Adodc1"));
    control.setConnectionString(QStringLiteral("FILE NAME=./rvz99.UDL"));
    control.setRecordSource(QStringLiteral("select * from olap.txt"));
    control.bind(&grid);
    // The capture starts after the set-up and before the first query, so the text has to open with
    // the message of a failed query.
    CapturedStderr errors;
    QVERIFY(!control.requery());
    // Both ways of running the query are tried inside the capture. The checks ask only for the
    // prefix at the start and the reason somewhere, so it does not matter whether the message
    // comes once or twice.
    control.refresh();
    const QString said = errors.text();
    // The view must still have a model after the failure, one with no rows and no columns, as the
    // pointer is used without a test.
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.model()->columnCount(), 0);
    QVERIFY2(said.startsWith(QStringLiteral("rvz99: Adodc1: ")), qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
}

QTEST_MAIN(DataSourceTest)
#include "datasource_test.moc"
