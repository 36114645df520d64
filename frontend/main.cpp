// main.cpp - rvz99: the analysis window, or with --batch the same analysis
// without one.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "batch.h"
#include "form1.h"

namespace {

// Printed as it stands, on standard output for --help and on standard error after a bad command
// line. Option names and defaults are repeated here by hand, so a change in parse needs one here
// too.
constexpr char kUsage[] = R"(usage: rvz99 [--page FILE]
       rvz99 --batch --attributes A,B,... --monoid add,0|mul,1
       rvz99 --help

Without --batch, opens the analysis window in the working directory, which
holds the model olap.met, the table it reads (vendas.csv for the bundled
model) and the data-link file rvz99.UDL.

  --page FILE        the page the window shows (default help.html)

--batch makes the window's bridge calls without a window: it starts the
model, lists its attributes, sends the analysis expression for the chosen
attributes (in the model's order, whatever the order given) and monoid, which
writes olap.txt, then runs "select * from olap.txt" over the text files of
the data link and prints the rows on standard output, tab-separated, with a
header line. The expression sent goes to standard error.

  --attributes LIST  comma-separated attributes; none (or an empty list) makes
                     one group
  --monoid M         add,0 sums the measure, mul,1 multiplies it (32-bit)

Exit status: 0 done; 1 a missing file (model, table, data link), a bridge
library that cannot be loaded, a failing model or query; 2 a wrong command
line, an unknown attribute or monoid.

RVZ99_TRACE=1 writes every call into the bridge on standard error.
)";

// The optionals tell an option that was left out from one given an empty value: --attributes "" is
// valid and means one group, while a missing --monoid is an error in batch mode.
struct CommandLine {
    bool help = false;
    bool batch = false;
    std::optional<QString> attributes;
    std::optional<QString> monoid;
    QString page = QStringLiteral("help.html");
    QString error;
};

CommandLine parse(int argc, char** argv) {
    CommandLine line;
    // The loop stops at the first error, so that is the one reported. It also decides who wins:
    // "--help --bogus" prints the help, "--bogus --help" ends with the error.
    for (int i = 1; i < argc && line.error.isEmpty(); ++i) {
        const char* word = argv[i];
        // Moves i on to the value, and the loop's own step then passes it: "--monoid add,0" at 1
        // reads word 2 and goes on at 3. The next word is taken whatever it looks like, so "--page
        // --batch" names a page called --batch.
        const auto value = [&](std::optional<QString>& into) {
            if (i + 1 < argc) into = QString::fromLocal8Bit(argv[++i]);
            else line.error = QStringLiteral("%1 needs a value").arg(QLatin1String(word));
        };
        if (!std::strcmp(word, "--help") || !std::strcmp(word, "-h")) line.help = true;
        else if (!std::strcmp(word, "--batch")) line.batch = true;
        else if (!std::strcmp(word, "--attributes")) value(line.attributes);
        else if (!std::strcmp(word, "--monoid")) value(line.monoid);
        else if (!std::strcmp(word, "--page")) {
            std::optional<QString> page;
            value(page);
            if (page) line.page = *page;
        } else line.error = QStringLiteral("unknown argument %1").arg(QString::fromLocal8Bit(word));
    }
    if (line.error.isEmpty() && !line.batch && (line.attributes || line.monoid))
        line.error = QStringLiteral("--attributes and --monoid go with --batch");
    // main dereferences the monoid in batch mode without a test and relies on this check.
    if (line.error.isEmpty() && line.batch && !line.monoid) line.error = QStringLiteral("--batch needs --monoid");
    return line;
}

// Things every run needs: any2sexp (which the model's getas runs) and the
// bridge library are looked for beside the program first, and the
// interpreter's console prompts (an undefined function asks for its result)
// find no console to wait on.
void prepareProcess() {
    // Needs an application object, because the program's folder is asked of it; main calls this
    // only after creating one.
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front so that its programs win: "/usr/bin" becomes "/opt/x/bin:/usr/bin".
    // An empty PATH gets no colon, since an empty entry would mean the current directory.
    qputenv("PATH", QFile::encodeName(QCoreApplication::applicationDirPath()) + (path.isEmpty() ? "" : ":" + path));
    // Reads from standard input then meet the end of file at once instead of waiting.
    if (!std::freopen("/dev/null", "r", stdin)) std::perror("rvz99: /dev/null");
}

}  // namespace

int main(int argc, char** argv) {
    // Parsing comes before any application object, so help and errors need no display. It also
    // sees Qt's own options, such as -platform, and refuses them as unknown.
    const CommandLine line = parse(argc, argv);
    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "rvz99: %s\n%s", qUtf8Printable(line.error), kUsage);
        return rvz99::kBatchUsage;
    }
    if (line.batch) {
        // The core application needs no display, so batch mode runs on a machine without one.
        QCoreApplication app(argc, argv);
        prepareProcess();
        rvz99::BatchOptions options;
        // Empty parts are dropped: "A,,B" gives two attributes, and an empty or absent list gives
        // none.
        options.attributes = line.attributes.value_or(QString()).split(u',', Qt::SkipEmptyParts);
        options.monoid = *line.monoid;
        return rvz99::runBatch(options, stdout, stderr);
    }
    QApplication app(argc, argv);
    prepareProcess();
    rvz99::Form1Settings settings;
    settings.pagePath = line.page;
    rvz99::Form1 window(settings);
    // The lists are filled before the window appears.
    window.load();
    window.show();
    return app.exec();
}
