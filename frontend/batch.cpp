// batch.cpp - the batch run, step by step, each failure with its own message.
#include "batch.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include "analysis_expression.h"
#include "attribute_lister.h"
#include "datasource/data_link.h"
#include "datasource/record_set.h"
#include "result_buffer.h"
#include "velapi_library.h"

namespace rvz99 {

namespace {

// Takes one analysis from its checks to a printed table: monoid and files first, then the model's
// start, its attribute list, the expression, and last the query over the file which that
// expression writes. The query must therefore come after the analysis. A step that fails throws a
// BatchFailure carrying exit status and message, and runBatch turns it into a line on err and a
// return value.
constexpr char kModelFile[] = "olap.met";
constexpr char kConnection[] = "FILE NAME=./rvz99.UDL";
constexpr char kRecordSource[] = "select * from olap.txt";

struct BatchFailure {
    int status;
    QString message;
};

// Matches the shown text exactly, case and comma included. The reference returned points into
// kMonoids, which lives as long as the program, so run can keep it.
const Monoid& monoidNamed(const QString& shown) {
    for (const Monoid& monoid : kMonoids)
        if (shown == QLatin1String(monoid.shown)) return monoid;
    throw BatchFailure{kBatchUsage, QStringLiteral("unknown monoid \"%1\": the monoids are add,0 and mul,1").arg(shown)};
}

void requireFile(const QString& path, const QString& what) {
    if (!QFileInfo(path).isFile())
        throw BatchFailure{kBatchFailed, QStringLiteral("%1 %2 is missing from %3").arg(what, path, QDir::currentPath())};
}

// A failed evaluation comes back as the text VEL_EVALUATION_FAILED and not as an exception, so
// callers compare the result with it wherever failure matters.
QString evaluate(VelapiLibrary& bridge, const char* text) {
    ResultBuffer buffer;
    bridge.kxtEval(text, buffer.data());
    return buffer.text();
}

// The model names its table file in dataFile; a model without it is not checked.
void requireTableFile(VelapiLibrary& bridge) {
    // The expression gives an empty text when dataFile is not a string. That and a failed
    // evaluation both skip the check without ending the run.
    const QString name = evaluate(bridge, "(if (is STR dataFile) dataFile \"\")").trimmed();
    if (!name.isEmpty() && name != QLatin1String(VEL_EVALUATION_FAILED))
        requireFile(name, QStringLiteral("the table file"));
}

// The second loop goes over offered and not asked, which gives the model's order and drops
// repeats: offered A, B, C with asked C, A, C gives A, C. Nothing asked gives an empty list, which
// is no error.
QStringList chosenAttributes(const QStringList& offered, const QStringList& asked) {
    for (const QString& attribute : asked)
        if (!offered.contains(attribute))
            throw BatchFailure{kBatchUsage, QStringLiteral("unknown attribute \"%1\": the model offers %2")
                                                .arg(attribute, offered.isEmpty() ? QStringLiteral("none")
                                                                                  : offered.join(QStringLiteral(", ")))};
    QStringList chosen;
    for (const QString& attribute : offered)
        if (asked.contains(attribute)) chosen << attribute;
    return chosen;
}

void printTable(QSqlQueryModel& model, std::FILE* out) {
    // The column names come from the query's record, so a result without rows still prints its
    // header line.
    const QSqlRecord header = model.record();
    QStringList line;
    for (int column = 0; column < header.count(); ++column) line << header.fieldName(column);
    std::fprintf(out, "%s\n", qUtf8Printable(line.join(u'\t')));
    for (int row = 0; row < model.rowCount(); ++row) {
        line.clear();
        for (int column = 0; column < header.count(); ++column) line << model.data(model.index(row, column)).toString();
        std::fprintf(out, "%s\n", qUtf8Printable(line.join(u'\t')));
    }
}

int run(const BatchOptions& options, std::FILE* out, std::FILE* err) {
    const Monoid& monoid = monoidNamed(options.monoid);
    requireFile(QLatin1String(kModelFile), QStringLiteral("the model file"));
    // requery takes the name out of the same connection string with the same function, so the file
    // checked here, ./rvz99.UDL, is the one opened later.
    requireFile(dataLinkFileOf(QLatin1String(kConnection)), QStringLiteral("the data-link file"));

    VelapiLibrary bridge;
    bridge.velInit(kModelFile);
    requireTableFile(bridge);
    if (evaluate(bridge, "(Init)") == QLatin1String(VEL_EVALUATION_FAILED))
        throw BatchFailure{kBatchFailed, QStringLiteral("the model's (Init) failed (its report is above)")};

    AttributeLister lister(bridge);
    ResultBuffer buffer;
    QStringList offered;
    listAttributes(lister, buffer, [&] { offered.clear(); }, [&](const QString& a) { offered << a; });
    const QString expression = analysisExpression(chosenAttributes(offered, options.attributes), monoid.text);
    std::fprintf(err, "rvz99: %s\n", qUtf8Printable(expression));
    if (evaluate(bridge, expression.toUtf8().constData()) == QLatin1String(VEL_EVALUATION_FAILED))
        throw BatchFailure{kBatchFailed, QStringLiteral("the analysis failed (the model's report is above)")};

    RecordSet records;
    records.connectionString = QLatin1String(kConnection);
    records.recordSource = QLatin1String(kRecordSource);
    if (!records.requery()) throw BatchFailure{kBatchFailed, records.error()};
    printTable(*records.model(), out);
    return kBatchDone;
}

}  // namespace

// Exceptions of other types pass through to the caller.
int runBatch(const BatchOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return run(options, out, err);
    } catch (const BatchFailure& failure) {
        std::fprintf(err, "rvz99: %s\n", qUtf8Printable(failure.message));
        return failure.status;
    } catch (const BindingError& error) {
        std::fprintf(err, "rvz99: cannot call the bridge library: %s\n", error.what());
        return kBatchFailed;
    }
}

}  // namespace rvz99
