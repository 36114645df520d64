// window_test.cpp - the real window on the offscreen platform, with the real
// bridge and model on a small table: what each control is, what the load,
// the analysis button, Show and the shell button do, and their edge cases.
#include <velapi.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <memory>

#include "datasource/data_control.h"
#include "fixture.h"
#include "form1.h"

namespace {

// Answers every message box that comes up while it lives, noting its text.
class MessageBoxes {
public:
    // A modal box holds up the click that raised it until it is answered, so the test cannot
    // answer it in its next statement. The timer keeps firing inside the box's own event loop and
    // presses OK there, which lets the click return. An object of this class must therefore exist
    // before the button is clicked.
    MessageBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick with no box, or with a box not yet visible, does nothing; the next one comes
            // 5 ms later.
            if (!box || !box->isVisible()) return;
            texts << box->text();
            // Once a box with any other set of buttons has come up, this stays false for the life
            // of the object.
            okOnly = okOnly && box->standardButtons() == QMessageBox::Ok;
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(5);
    }
    QStringList texts;
    bool okOnly = true;

private:
    QTimer timer_;
};

// The window on a working folder, loaded and shown, its bridge calls noted
// as "function text" (and the mode for kxtList).
struct Window {
    explicit Window(const QString& table = QStringLiteral("vendas.csv"), rvz99::Form1Settings settings = {})
        : folder(table) {
        // Only an empty path is replaced by the real bridge library, so a test can pass a path of
        // its own, even one that leads nowhere.
        if (settings.velapiPath.isEmpty()) settings.velapiPath = QStringLiteral(RVZ99_VELAPI);
        form = std::make_unique<rvz99::Form1>(settings);
        // Set before load(), so that the calls made while loading are noted too. The text is
        // copied into a QString during the call, so the record does not depend on the bridge's
        // buffer afterwards.
        form->bridge().observer = [this](const rvz99::BridgeCall& call) {
            QString line = QLatin1String(call.function) + u' ' + QString::fromUtf8(call.text);
            if (QLatin1String(call.function) == QLatin1String("kxtList")) line += u' ' + QString::number(call.mode);
            calls << line;
        };
        form->load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    template <class T>
    T* control(const char* name) const {
        // Looks for both the type and the object name, so a control of another class under the
        // same name counts as absent. qFatal ends the program there, and the callers can use the
        // pointer unchecked.
        T* found = form->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    void clickAttribute(const QString& text) {
        auto* list = control<QListWidget>("List1");
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // visualItemRect() is in the coordinates of the viewport, so the click is sent to the
        // viewport and not to the list around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    }
    // As a person does it: the arrow keys on the monoid list, from "(none)".
    void chooseMonoid(int index) {
        auto* combo = control<QComboBox>("Combo1");
        // The list starts at index -1, so reaching an index takes one press more than its number:
        // for 1, the first press goes to 0 and the second to 1. It works only while nothing is
        // chosen yet, and the comparison below catches any other start.
        for (int i = 0; i <= index; ++i) QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), index);
    }
    QStringList listed() const {
        QStringList items;
        auto* list = control<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        return items;
    }

    // Declared first so that it is built before the form and destroyed after it: the form loads
    // from the folder, and the folder is still there when the form goes.
    fixture::WorkingFolder folder;
    std::unique_ptr<rvz99::Form1> form;
    QStringList calls;
};

// What remains of the table's header without the measure, in column order, is what the attribute
// list should show.
QStringList withoutMeasure(QStringList columns) {
    columns.removeAll(QStringLiteral("Vendas"));
    return columns;
}

// Puts the chosen attributes in the order of the list, whatever order they were clicked in: Ano
// and then Região come back as Região, Ano. The expression and the written header follow this
// order.
QStringList inListOrder(const QStringList& listed, const QStringList& chosen) {
    QStringList ordered;
    for (const QString& item : listed)
        if (chosen.contains(item)) ordered << item;
    return ordered;
}

// Drops the header line and sorts the rest, so that rows compare with aggregate() whatever order
// the groups were written in.
QStringList sortedBody(QStringList lines) {
    if (!lines.isEmpty()) lines.removeFirst();
    lines.sort();
    return lines;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreAsListed_data();
    void controlsAreAsListed();
    void loadFillsTheListsAndShowsThePage();
    void eachClickTogglesOneAttribute();
    void rvzSendsTheExpressionAndTheModelWritesTheGroups_data();
    void rvzSendsTheExpressionAndTheModelWritesTheGroups();
    void rvzWithoutMonoidDoesNothing();
    void showFillsTheGridWithTheRows();
    void shellShowsTheResultAndItsDefinitionsStay();
    void emptyShellTextStillCallsTheBridge();
    void attributesEmptyAtOnceLeaveTheListEmpty();
    void missingBridgeIsSkippedStepByStep();
    void failingAttributeListAddsNothing();
};

void WindowTest::controlsAreAsListed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");
    // The name is both the label of the test row and the object name of the control; the test
    // finds the control again through currentDataTag(). The caption goes through fromUtf8 because
    // of its accents.
    const auto row = [](const char* name, const char* kind, const char* text, QRect twips) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromUtf8(text) << twips;
    };
    row("DataGrid1", "QTableView", "", QRect(240, 360, 8655, 2895));
    row("Adodc1", "rvz99::DataControl", "Adodc1", QRect(240, 3360, 8655, 330));
    row("Label3", "QLabel", "Kowlix Shell:", QRect(240, 3840, 975, 195));
    row("Text1", "QLineEdit", "", QRect(240, 4080, 7575, 360));
    row("Command3", "QPushButton", "kxEval", QRect(7920, 4080, 975, 375));
    row("WebBrowser1", "QTextBrowser", "", QRect(240, 4680, 11295, 3255));
    row("Command1", "QPushButton", "Show", QRect(9120, 360, 2415, 375));
    row("Command2", "QPushButton", "Rvz", QRect(9120, 840, 2415, 375));
    row("Label2", "QLabel", "Monoides:", QRect(9120, 1440, 735, 195));
    row("Combo1", "QComboBox", "(none)", QRect(9120, 1680, 2415, 315));
    row("Label1", "QLabel", "Atributos disponíveis:", QRect(9120, 2160, 1515, 195));
    row("List1", "QListWidget", "", QRect(9120, 2400, 2415, 2010));
}

void WindowTest::controlsAreAsListed() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    // The form is built but not loaded, so these checks see the state the constructor leaves.
    rvz99::Form1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    auto* control = form.findChild<QWidget*>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(control);
    QVERIFY(control->inherits(kind.toLatin1().constData()));
    // There are 1440 twips to the inch, so at 96 pixels to the inch one pixel is 15 twips. A width
    // of 8655 becomes 577; the sizes and positions in the table all divide without a remainder.
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), pixels.topLeft());
        // For a label only the position is taken from the table; the width and height listed there
        // are not compared.
        QCOMPARE(label->size(), label->sizeHint());  // sized to its text
    } else {
        QCOMPARE(control->geometry(), pixels);
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), text);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // "(none)" is placeholder text shown while the index is -1, not an entry that could be
        // chosen.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->placeholderText(), text);
    }
    if (auto* data = qobject_cast<rvz99::DataControl*>(control)) {
        QCOMPARE(data->caption(), text);
        QCOMPARE(data->connectionString(), QStringLiteral("FILE NAME=./rvz99.UDL"));
        QCOMPARE(data->recordSource(), QStringLiteral("select * from olap.txt"));
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(edit->font().pointSizeF(), 9.75);
    }
    QVERIFY(form.rect().contains(control->geometry()));
}

void WindowTest::loadFillsTheListsAndShowsThePage() {
    Window window;
    const fixture::Csv table = fixture::readCsv(fixture::testData(QStringLiteral("vendas.csv")));
    const QStringList attributes = withoutMeasure(table.header);
    QCOMPARE(window.listed(), attributes);
    auto* combo = window.control<QComboBox>("Combo1");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("add,0"));
    QCOMPARE(combo->itemText(1), QStringLiteral("mul,1"));

    QStringList expected{QStringLiteral("velInit olap.met"), QStringLiteral("kxtEval (Init)"),
                         QStringLiteral("kxtList (ffsAtts t) 3")};
    // The call in mode 3 starts the listing and each call in mode 4 goes on with it. Every
    // attribute is followed by one more call, the last of which finds the end, so three attributes
    // take one call in mode 3 and three in mode 4.
    for (qsizetype i = 0; i < attributes.size(); ++i) expected << QStringLiteral("kxtList (ffsAtts t) 4");
    QCOMPARE(window.calls, expected);

    auto* page = window.control<QTextBrowser>("WebBrowser1");
    // The page must come from the working folder, while the title expected below is read from the
    // installed copy.
    QCOMPARE(page->source().toLocalFile(), window.folder.path(QStringLiteral("help.html")));
    const QString html = fixture::readLines(fixture::installed(QStringLiteral("help.html"))).join(u'\n');
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(html);
    QVERIFY(title.hasMatch());
    QCOMPARE(page->documentTitle(), title.captured(1));
}

void WindowTest::eachClickTogglesOneAttribute() {
    Window window;
    auto* list = window.control<QListWidget>("List1");
    const QStringList attributes = window.listed();
    QVERIFY(attributes.size() >= 2);
    const auto selected = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) texts << list->item(i)->text();
        return texts;
    };
    // The second attribute is clicked before the first, yet selected() walks the list from the
    // top, so it gives them in list order. The clicks carry no modifier key: a plain click must
    // add to the selection and a second one on the same item must remove only that item.
    window.clickAttribute(attributes[1]);
    window.clickAttribute(attributes[0]);
    QCOMPARE(selected(), (QStringList{attributes[0], attributes[1]}));
    window.clickAttribute(attributes[1]);
    QCOMPARE(selected(), QStringList{attributes[0]});
    window.clickAttribute(attributes[0]);
    QVERIFY(selected().isEmpty());
}

void WindowTest::rvzSendsTheExpressionAndTheModelWritesTheGroups_data() {
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<int>("monoid");
    QTest::addColumn<QString>("expression");
    QTest::newRow("two attributes, clicked out of list order, summed")
        << QStringList{QStringLiteral("Ano"), QStringLiteral("Região")} << 0
        << QStringLiteral(R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset "Região" "Ano" ) "Vendas" add 0 ) t))))");
    // The products leave the range of 32 bits, so the rows match only if the model wraps around as
    // aggregate() does.
    QTest::newRow("one attribute, multiplied past 32 bits")
        << QStringList{QStringLiteral("Produto")} << 1
        << QStringLiteral(R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset "Produto" ) "Vendas" mul 1 ) t))))");
    // An empty makeset puts all rows in one group, so the file has the header Vendas and a single
    // row.
    QTest::newRow("no attribute: the empty set, one group")
        << QStringList{} << 0
        << QStringLiteral(R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset ) "Vendas" add 0 ) t))))");
    QTest::newRow("every attribute, multiplied")
        << QStringList{QStringLiteral("Produto"), QStringLiteral("Ano"), QStringLiteral("Região")} << 1
        << QStringLiteral(R"((txt2File "olap.txt" (ffs2cnv ((rvz (makeset "Região" "Ano" "Produto" ) "Vendas" mul 1 ) t))))");
}

void WindowTest::rvzSendsTheExpressionAndTheModelWritesTheGroups() {
    QFETCH(QStringList, clicked);
    QFETCH(int, monoid);
    QFETCH(QString, expression);
    Window window;
    for (const QString& attribute : clicked) window.clickAttribute(attribute);
    window.chooseMonoid(monoid);
    // Forgets the calls made by load(), so that exactly one call remains to be compared after the
    // click.
    window.calls.clear();
    MessageBoxes boxes;
    window.click("Command2");
    QCOMPARE(boxes.texts, QStringList{expression});
    QVERIFY(boxes.okOnly);
    QCOMPARE(window.calls, QStringList{QStringLiteral("kxtEval ") + expression});

    const QStringList attributes = inListOrder(window.listed(), clicked);
    const QStringList written = fixture::readLines(window.folder.path(QStringLiteral("olap.txt")));
    QVERIFY(!written.isEmpty());
    QCOMPARE(written.front(), (attributes + QStringList{QStringLiteral("Vendas")}).join(u','));
    const fixture::Csv table = fixture::readCsv(window.folder.path(QStringLiteral("vendas.csv")));
    // The model's rows are checked against a fold done here over the same table, with monoid 1
    // standing for multiplication.
    QCOMPARE(sortedBody(written), fixture::aggregate(table, attributes, monoid == 1));
}

void WindowTest::rvzWithoutMonoidDoesNothing() {
    Window window;
    window.clickAttribute(window.listed().front());
    window.calls.clear();
    MessageBoxes boxes;
    window.click("Command2");
    // Gives a box that opens late time to appear: at 5 ms a tick the timer can look about ten
    // times.
    QTest::qWait(50);
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(window.calls.isEmpty());
    // The working folder starts without olap.txt, so its absence shows that no analysis has run.
    QVERIFY(!QFile::exists(window.folder.path(QStringLiteral("olap.txt"))));
}

void WindowTest::showFillsTheGridWithTheRows() {
    Window window;
    auto* grid = window.control<QTableView>("DataGrid1");
    window.clickAttribute(QStringLiteral("Região"));
    window.chooseMonoid(0);
    {
        // The inner block answers the box of the Rvz button and ends before Show is clicked, since
        // Show is expected to raise none.
        MessageBoxes boxes;
        window.click("Command2");
    }
    window.click("Command1");
    const QAbstractItemModel* rows = grid->model();
    const QStringList written = fixture::readLines(window.folder.path(QStringLiteral("olap.txt")));
    // The first line of the file is the header and gives no row in the grid.
    QCOMPARE(rows->rowCount(), written.size() - 1);
    QCOMPARE(rows->columnCount(), 2);
    QCOMPARE(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Região"));
    QCOMPARE(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vendas"));
    QStringList shown;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QVariant measure = rows->index(r, 1).data();
        QCOMPARE(measure.typeId(), QMetaType::LongLong);  // a number column, not text
        shown << rows->index(r, 0).data().toString() + u',' + measure.toString();
    }
    shown.sort();
    QCOMPARE(shown, sortedBody(written));
    QCOMPARE(grid->currentIndex().row(), 0);
}

void WindowTest::shellShowsTheResultAndItsDefinitionsStay() {
    Window window;
    const fixture::Csv table = fixture::readCsv(window.folder.path(QStringLiteral("vendas.csv")));
    auto* shell = window.control<QLineEdit>("Text1");
    {
        MessageBoxes boxes;
        QTest::keyClicks(shell, QStringLiteral("(length t)"));
        window.click("Command3");
        // The shell shows its result in one box. The length of t has to equal the rows of the CSV
        // file without its header.
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts.front().trimmed(), QString::number(table.rows.size()));
    }
    // Keep the rows of one year: the analysis works on the same interpreter.
    const QString year = table.rows.front()[table.header.indexOf(QStringLiteral("Ano"))];
    shell->clear();
    // Binds t again to the rows of a single year, with the year put in as a bare number. Since the
    // Rvz expression also works on t, the analysis below sees only these rows if the definition
    // has stayed.
    QTest::keyClicks(shell, QStringLiteral("(def t (seq r (from r t (equal (ap r \"Ano\") %1))))").arg(year));
    MessageBoxes boxes;
    window.click("Command3");
    window.clickAttribute(QStringLiteral("Produto"));
    window.chooseMonoid(0);
    window.click("Command2");
    // One box answers the definition and the other shows the Rvz expression.
    QCOMPARE(boxes.texts.size(), 2);

    fixture::Csv ofYear = table;
    std::erase_if(ofYear.rows, [&](const QStringList& row) { return row[table.header.indexOf(QStringLiteral("Ano"))] != year; });
    // Makes sure that the filter removes something; if all rows were of one year, the last
    // comparison would hold even without the new definition.
    QVERIFY(ofYear.rows.size() < table.rows.size());
    const QStringList written = fixture::readLines(window.folder.path(QStringLiteral("olap.txt")));
    QCOMPARE(sortedBody(written), fixture::aggregate(ofYear, {QStringLiteral("Produto")}, false));
}

void WindowTest::emptyShellTextStillCallsTheBridge() {
    Window window;
    window.calls.clear();
    MessageBoxes boxes;
    window.click("Command3");
    // The blank after the function name is the separator the observer adds; the text behind it is
    // empty. The call is made all the same, and the failed evaluation is shown in a box.
    QCOMPARE(window.calls, QStringList{QStringLiteral("kxtEval ")});
    QCOMPARE(boxes.texts, QStringList{QStringLiteral(VEL_EVALUATION_FAILED)});
}

void WindowTest::attributesEmptyAtOnceLeaveTheListEmpty() {
    Window window(QStringLiteral("only_measure.csv"));
    QVERIFY(window.listed().isEmpty());
    // With no attribute the first call already finds the end, so no call in mode 4 follows. The
    // page is still shown after that.
    QCOMPARE(window.calls.last(), QStringLiteral("kxtList (ffsAtts t) 3"));
    QVERIFY(!window.control<QTextBrowser>("WebBrowser1")->documentTitle().isEmpty());
}

void WindowTest::missingBridgeIsSkippedStepByStep() {
    rvz99::Form1Settings settings;
    settings.velapiPath = QStringLiteral("/nonexistent/libvelapi.so");
    Window window(QStringLiteral("vendas.csv"), settings);
    QVERIFY(window.calls.isEmpty());
    QVERIFY(window.listed().isEmpty());
    // The monoids do not come from the bridge, so both are there without it, as is the help page.
    QCOMPARE(window.control<QComboBox>("Combo1")->count(), 2);
    QVERIFY(!window.control<QTextBrowser>("WebBrowser1")->documentTitle().isEmpty());
    MessageBoxes boxes;
    window.chooseMonoid(1);
    window.click("Command2");
    window.click("Command3");
    // Without a bridge the Rvz button still shows the expression it would send, and the shell
    // button shows an empty text. Neither click is noted as a call.
    QCOMPARE(boxes.texts.size(), 2);
    QVERIFY(boxes.texts.front().startsWith(QStringLiteral("(txt2File ")));
    QCOMPARE(boxes.texts.back(), QString());
}

// The buffer still holds the answer to (Init) when the lister's evaluation
// fails: that text is no attribute.
void WindowTest::failingAttributeListAddsNothing() {
    fixture::WorkingFolder folder;
    // Replaces the model before the form loads it. (Init) succeeds and leaves an answer behind;
    // ffsAtts then fails because it adds a number to a string.
    fixture::writeFile(folder.path(QStringLiteral("olap.met")),
                       "(def Init lambda () (def t 1))\n(def ffsAtts lambda (x) (add x \"a\"))\n");
    rvz99::Form1Settings settings;
    settings.velapiPath = QStringLiteral(RVZ99_VELAPI);
    // The form is built directly because Window makes its own folder and loads in its constructor,
    // which leaves no moment to change the model in between.
    rvz99::Form1 form(settings);
    form.load();
    QCOMPARE(form.findChild<QListWidget*>(QStringLiteral("List1"))->count(), 0);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
