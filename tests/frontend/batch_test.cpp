// batch_test.cpp - the real program in batch mode, run in a working folder
// with the model and a small table: the rows it prints and writes, and how it
// fails.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "fixture.h"

namespace {

// Runs the program as a child process and checks its exit status, standard output, standard error
// and the olap.txt it leaves behind. The tests for groups and failures create a WorkingFolder
// before they call rvz99, which sets no directory for the child, so it starts in the test
// process's current one. Rows are compared without regard to order, against totals worked out from
// the same vendas.csv. A status of -1 means that the child gave no normal exit.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// A failed start, a crash or more than 60 seconds returns the untouched Run: status -1 and both
// texts empty, so whatever the child had written is not reported.
Run rvz99(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(RVZ99_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Drops the header, turns the separator into commas and sorts, so that printed and written rows
// compare equal: "h\tv\nb\t2\na\t1\n" split at tabs gives "a,1", "b,2". Empty text gives an empty
// list.
QStringList sortedRows(const QString& text, QChar separator) {
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) lines.removeFirst();
    for (QString& line : lines) line.replace(separator, u',');
    lines.sort();
    return lines;
}

}  // namespace

class BatchTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row, so the two must
    // be renamed together.
    void printsAndWritesTheGroups_data();
    void printsAndWritesTheGroups();
    void failsWithAClearMessage_data();
    void failsWithAClearMessage();
    void helpExplainsTheBatchMode();
};

void BatchTest::printsAndWritesTheGroups_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("monoid");
    QTest::addColumn<QStringList>("attributes");  // in the model's order
    QTest::addColumn<QString>("expression");
    // The request says Ano,Região, but header, rows and makeset are expected as Região, Ano;
    // echoing the request's order would fail.
    QTest::newRow("two, asked out of order, summed")
        << "Ano,Região" << "add,0" << QStringList{"Região", "Ano"}
        << R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset "Região" "Ano" ) "Vendas" add 0 ) t))))";
    QTest::newRow("one, multiplied")
        << "Produto" << "mul,1" << QStringList{"Produto"}
        << R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset "Produto" ) "Vendas" mul 1 ) t))))";
    // With no attributes the header is just Vendas, and the blank after makeset stays in the
    // expected text.
    QTest::newRow("none: one group")
        << "" << "add,0" << QStringList{} << R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset ) "Vendas" add 0 ) t))))";
}

void BatchTest::printsAndWritesTheGroups() {
    QFETCH(QString, asked);
    QFETCH(QString, monoid);
    QFETCH(QStringList, attributes);
    QFETCH(QString, expression);
    fixture::WorkingFolder folder;
    const Run run = rvz99({"--batch", "--attributes", asked, "--monoid", monoid});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QString header = (attributes + QStringList{"Vendas"}).join(u'\t');
    QCOMPARE(run.out.section(u'\n', 0, 0), header);
    const fixture::Csv table = fixture::readCsv(folder.path("vendas.csv"));
    const QStringList expected = fixture::aggregate(table, attributes, monoid == QLatin1String("mul,1"));
    QCOMPARE(sortedRows(run.out, u'\t'), expected);
    // Joined again with line ends because sortedRows takes whole text and removes the header
    // itself.
    const QStringList written = fixture::readLines(folder.path("olap.txt"));
    QCOMPARE(sortedRows(written.join(u'\n'), u','), expected);
    // The expression is looked for on standard error even though the run succeeded, which leaves
    // standard output to the table.
    QVERIFY2(run.err.contains(expression), qPrintable(run.err));
}

// Status 1 goes with a missing file, 2 with arguments that are refused.
void BatchTest::failsWithAClearMessage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("remove");  // a file taken from the folder first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QStringList good{"--batch", "--attributes", "Ano", "--monoid", "add,0"};
    QTest::newRow("no model") << good << "olap.met" << 1 << "the model file olap.met is missing";
    QTest::newRow("no table") << good << "vendas.csv" << 1 << "the table file vendas.csv is missing";
    QTest::newRow("no data link") << good << "rvz99.UDL" << 1 << "the data-link file ./rvz99.UDL is missing";
    // Ano is valid here, so the message has to single out Cor.
    QTest::newRow("unknown attribute") << QStringList{"--batch", "--attributes", "Ano,Cor", "--monoid", "add,0"} << ""
                                       << 2 << "unknown attribute \"Cor\": the model offers Região, Ano, Produto";
    QTest::newRow("unknown monoid") << QStringList{"--batch", "--monoid", "max,0"} << "" << 2 << "unknown monoid \"max,0\"";
    QTest::newRow("no monoid") << QStringList{"--batch"} << "" << 2 << "--batch needs --monoid";
    QTest::newRow("unknown option") << QStringList{"--batch", "--colour"} << "" << 2 << "unknown argument --colour";
}

void BatchTest::failsWithAClearMessage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, remove);
    QFETCH(int, status);
    QFETCH(QString, message);
    fixture::WorkingFolder folder;
    if (!remove.isEmpty()) QVERIFY(QFile::remove(folder.path(remove)));
    const Run run = rvz99(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(QStringLiteral("rvz99: ") + message), qPrintable(run.err));
    // A failed run must leave no partial result, neither printed rows nor an olap.txt.
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(folder.path("olap.txt")));
}

void BatchTest::helpExplainsTheBatchMode() {
    const Run run = rvz99({"--help"});
    QCOMPARE(run.status, 0);
    for (const char* word : {"--batch", "--attributes", "--monoid", "olap.txt", "Exit status"})
        QVERIFY2(run.out.contains(QLatin1String(word)), word);
}

QTEST_MAIN(BatchTest)
#include "batch_test.moc"
