// form1.h - Form1, the one window of rvz99: the model's attributes and the
// monoids to choose from, the analysis button that has the model write
// olap.txt, the grid that shows that file, a one-line shell to the
// interpreter and a page that tells how to use all this.
#ifndef RVZ99_FORM1_H
#define RVZ99_FORM1_H

#include <QString>
#include <QWidget>

#include "attribute_lister.h"
#include "result_buffer.h"
#include "velapi_library.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTextBrowser;

namespace rvz99 {

class DataControl;

struct Form1Settings {
    QString velapiPath;                          // empty: beside the program, then the library path
    QString pagePath = QStringLiteral("help.html");  // the local page of the page view
};

class Form1 : public QWidget {
public:
    explicit Form1(Form1Settings settings = {}, QWidget* parent = nullptr);

    // The window's load: start the bridge on the model, fill the lists, show the page.
    void load();
    VelapiLibrary& bridge() { return bridge_; }

private:
    void showClicked();   // Command1
    void rvzClicked();    // Command2
    void shellClicked();  // Command3
    void messageBox(const QString& text);

    Form1Settings settings_;
    VelapiLibrary bridge_;
    AttributeLister lister_;
    ResultBuffer result_;

    QTableView* DataGrid1;
    DataControl* Adodc1;
    QLabel* Label3;
    QLineEdit* Text1;
    QPushButton* Command3;
    QTextBrowser* WebBrowser1;
    QPushButton* Command1;
    QPushButton* Command2;
    QLabel* Label2;
    QComboBox* Combo1;
    QLabel* Label1;
    QListWidget* List1;
};

}  // namespace rvz99

#endif
