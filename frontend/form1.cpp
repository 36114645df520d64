// form1.cpp - the window's controls and its handlers.
#include "form1.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>

#include "analysis_expression.h"
#include "datasource/data_control.h"
#include "error_trap.h"

namespace rvz99 {

namespace {

// The layout is given in twips: 15 of them to a pixel at 96 dpi.
QRect twips(int left, int top, int width, int height) {
    // The division drops any remainder: 8655 x 2895 twips become 577 x 193 pixels.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

template <class Control>
Control* place(QWidget* parent, const char* name, QRect where) {
    // The parent owns the control and deletes it with itself, so the form keeps plain pointers and
    // never frees them.
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(where);
    return control;
}

// A label that sizes itself to its text, from its top left corner.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect where) {
    QLabel* control = place<QLabel>(parent, name, where);
    control->setText(text);
    // This must follow setText, since the size is taken from the text; the width and height passed
    // in where are replaced.
    control->adjustSize();
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect where) {
    QPushButton* control = place<QPushButton>(parent, name, where);
    control->setText(text);
    return control;
}

}  // namespace

// The members are built in the order the class declares them: settings_, then bridge_ from its
// path, then lister_ on the bridge. The parameter has been moved from by then, so the path is read
// from settings_.
Form1::Form1(Form1Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), bridge_(settings_.velapiPath), lister_(bridge_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // The controls cover 11,535 x 7,935 twips; a margin of 240 around them.
    resize(twips(0, 0, 11535 + 240, 7935 + 360).size());

    DataGrid1 = place<QTableView>(this, "DataGrid1", twips(240, 360, 8655, 2895));
    // Rows as tall as a line of text, as a data grid has them.
    DataGrid1->verticalHeader()->setDefaultSectionSize(DataGrid1->fontMetrics().height() + 6);
    Adodc1 = place<DataControl>(this, "Adodc1", twips(240, 3360, 8655, 330));
    Adodc1->setCaption(QStringLiteral("Adodc1"));
    Adodc1->setConnectionString(QStringLiteral("FILE NAME=./rvz99.UDL"));
    Adodc1->setRecordSource(QStringLiteral("select * from olap.txt"));
    Adodc1->bind(DataGrid1);
    Label3 = label(this, "Label3", QStringLiteral("Kowlix Shell:"), twips(240, 3840, 975, 195));
    Text1 = place<QLineEdit>(this, "Text1", twips(240, 4080, 7575, 360));
    // Linux has no such font: Qt takes the nearest that fontconfig offers.
    QFont shellFont(QStringLiteral("MS Sans Serif"));
    shellFont.setPointSizeF(9.75);
    Text1->setFont(shellFont);
    Command3 = button(this, "Command3", QStringLiteral("kxEval"), twips(7920, 4080, 975, 375));
    WebBrowser1 = place<QTextBrowser>(this, "WebBrowser1", twips(240, 4680, 11295, 3255));
    Command1 = button(this, "Command1", QStringLiteral("Show"), twips(9120, 360, 2415, 375));
    Command2 = button(this, "Command2", QStringLiteral("Rvz"), twips(9120, 840, 2415, 375));
    Label2 = label(this, "Label2", QStringLiteral("Monoides:"), twips(9120, 1440, 735, 195));
    Combo1 = place<QComboBox>(this, "Combo1", twips(9120, 1680, 2415, 315));
    // With a placeholder set before the items are added, Qt leaves the box without a current item.
    // The index stays -1 until the user picks one, and rvzClicked does nothing until then.
    Combo1->setPlaceholderText(QStringLiteral("(none)"));
    Label1 = label(this, "Label1", QStringLiteral("Atributos disponíveis:"), twips(9120, 2160, 1515, 195));
    List1 = place<QListWidget>(this, "List1", twips(9120, 2400, 2415, 2010));
    // Several items at once, each click toggling one.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);

    // Passing this as the context ends each connection when the form is destroyed, so no lambda
    // runs on a dead form.
    connect(Command1, &QPushButton::clicked, this, [this] { showClicked(); });
    connect(Command2, &QPushButton::clicked, this, [this] { rvzClicked(); });
    connect(Command3, &QPushButton::clicked, this, [this] { shellClicked(); });
}

// Each bridge call and the page have a trap of their own, so a missing library still leaves a
// usable window. The order matters: the model is started before "(Init)" is evaluated, and both
// come before the attributes are asked for.
void Form1::load() {
    trapped("starting the bridge", [this] { bridge_.velInit("olap.met"); });
    trapped("(Init)", [this] { bridge_.kxtEval("(Init)", result_.data()); });
    // Items go in by the order of kMonoids, because rvzClicked uses the combo box index directly
    // as an index into that table. Sorting or adding items here would pick the wrong monoid.
    for (const Monoid& monoid : kMonoids) Combo1->addItem(QLatin1String(monoid.shown));
    listAttributes(lister_, result_, [this] { List1->clear(); },
                   [this](const QString& attribute) { List1->addItem(attribute); });
    trapped("the page", [this] {
        // The path may be relative to the working directory; it is made absolute so that the URL
        // names the file by itself.
        WebBrowser1->setSource(QUrl::fromLocalFile(QFileInfo(settings_.pagePath).absoluteFilePath()));
    });
}

void Form1::showClicked() {
    // rvzClicked never touches the data control, so the rows of a new analysis are asked for only
    // by this handler.
    Adodc1->setRecordSource(QStringLiteral("select * from olap.txt"));
    Adodc1->requery();
    Adodc1->refresh();
}

void Form1::rvzClicked() {
    const int index = Combo1->currentIndex();
    // The index is -1 while no monoid is chosen; the upper bound protects the table access below.
    if (index < 0 || index >= static_cast<int>(kMonoids.size())) return;
    QStringList chosen;
    // Walking the list from the top gives the attributes in list order, whatever order they were
    // clicked in.
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->isSelected()) chosen << List1->item(i)->text();
    const QString expression = analysisExpression(chosen, kMonoids[static_cast<std::size_t>(index)].text);
    // The box is modal, so the analysis starts only after the user closes it. The two steps are
    // trapped apart, and a failure here does not stop the analysis.
    trapped("the message box", [&] { messageBox(expression); });
    // The temporary byte array lives to the end of the whole call, which keeps the pointer valid
    // while the bridge reads it.
    trapped("the analysis", [&] { bridge_.kxtEval(expression.toUtf8().constData(), result_.data()); });
}

void Form1::shellClicked() {
    // A fresh buffer starts zeroed, so when the evaluation throws, the box below shows an empty
    // text and not an earlier answer.
    ResultBuffer buffer;
    trapped("the shell evaluation", [&] { bridge_.kxtEval(Text1->text().toUtf8().constData(), buffer.data()); });
    trapped("the message box", [&] { messageBox(buffer.text()); });
}

void Form1::messageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("rvz99"), text, QMessageBox::Ok, this);
    // Results in the notation hold angle brackets: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    // exec returns only once the box is closed, which is why it can live on the stack.
    box.exec();
}

}  // namespace rvz99
