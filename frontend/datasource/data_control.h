// data_control.h - the data-source control of the window: a bar with its
// caption between buttons that move through the records, holding the record
// set that a grid bound to it shows. Failures never stop the program: the
// grid goes empty and the reason goes to standard error.
#ifndef RVZ99_DATA_CONTROL_H
#define RVZ99_DATA_CONTROL_H

#include <QFrame>
#include <QString>

#include "datasource/record_set.h"

class QLabel;
class QTableView;

namespace rvz99 {

class DataControl : public QFrame {
    Q_OBJECT
public:
    explicit DataControl(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const;
    void setConnectionString(const QString& text) { records_.connectionString = text; }
    QString connectionString() const { return records_.connectionString; }
    void setRecordSource(const QString& text) { records_.recordSource = text; }
    QString recordSource() const { return records_.recordSource; }

    // Shows the record set in grid (the grid's data source is this control).
    void bind(QTableView* grid);
    RecordSet& recordSet() { return records_; }
    // Runs the record source again; false, with the reason on standard error, when it fails.
    bool requery();
    // Puts the bound grid on the first record of the current rows.
    void refresh();

private:
    void moveTo(int row);

    RecordSet records_;
    QLabel* caption_;
    QTableView* grid_ = nullptr;
};

}  // namespace rvz99

#endif
