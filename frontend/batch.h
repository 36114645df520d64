// batch.h - the analysis without a window: the same bridge calls as the
// window's load and analysis button, olap.txt written as the button writes
// it, and the rows of the data-source query printed on standard output.
#ifndef RVZ99_BATCH_H
#define RVZ99_BATCH_H

#include <QString>
#include <QStringList>
#include <cstdio>

namespace rvz99 {

struct BatchOptions {
    QStringList attributes;  // sent in the order of the model's list, as the window does
    QString monoid;          // an item of the monoid list: add,0 or mul,1
};

// Exit statuses.
inline constexpr int kBatchDone = 0;
inline constexpr int kBatchFailed = 1;  // a missing file or library, a failing model or query
inline constexpr int kBatchUsage = 2;   // an unknown attribute or monoid

// Runs in the working directory, which holds olap.met, its table and the
// data-link file. The result table goes to out, tab-separated with a header
// line; the expression sent and every complaint go to err.
int runBatch(const BatchOptions& options, std::FILE* out, std::FILE* err);

}  // namespace rvz99

#endif
