// data_control.cpp - the data-source bar and its record moves.
#include "datasource/data_control.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

namespace rvz99 {

// Lays out four move buttons around a caption and moves the bound grid's current row. Each button
// holds a function that works out a wanted row from the grid, and moveTo brings that row into
// range before selecting it. The grid shows the record set's own model, so one bind serves later
// requeries; refresh is the step that then resizes the columns and returns to the first row.
DataControl::DataControl(QWidget* parent) : QFrame(parent), caption_(new QLabel(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    const auto button = [this, row](const char* name, const QString& arrow, auto where) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(arrow);
        b->setAutoRaise(true);
        // grid_ is read at the click, so buttons built before bind act on the grid bound later.
        connect(b, &QToolButton::clicked, this, [this, where] { moveTo(where(grid_)); });
        row->addWidget(b);
    };
    // Results may lie out of range. With no current row this gives -1, so previous asks for -2 and
    // next for 0, and both end on row 0.
    const auto current = [](QTableView* g) { return g ? g->currentIndex().row() : -1; };
    const auto last = [](QTableView* g) { return g && g->model() ? g->model()->rowCount() - 1 : -1; };
    button("firstRecord", QStringLiteral("|◀"), [](QTableView*) { return 0; });
    button("previousRecord", QStringLiteral("◀"), [current](QTableView* g) { return current(g) - 1; });
    caption_->setAlignment(Qt::AlignCenter);
    row->addWidget(caption_, 1);
    button("nextRecord", QStringLiteral("▶"), [current](QTableView* g) { return current(g) + 1; });
    button("lastRecord", QStringLiteral("▶|"), last);
}

void DataControl::setCaption(const QString& caption) { caption_->setText(caption); }
QString DataControl::caption() const { return caption_->text(); }

void DataControl::bind(QTableView* grid) {
    grid_ = grid;
    grid_->setModel(records_.model());
}

bool DataControl::requery() {
    if (records_.requery()) return true;
    std::fprintf(stderr, "rvz99: %s: %s\n", qUtf8Printable(objectName()), qUtf8Printable(records_.error()));
    return false;
}

void DataControl::refresh() {
    if (!grid_) return;
    grid_->resizeColumnsToContents();
    moveTo(0);
}

void DataControl::moveTo(int row) {
    if (!grid_ || !grid_->model()) return;
    const int rows = grid_->model()->rowCount();
    // With no rows the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow. With 5 rows, a wanted row 5 becomes 4.
    if (rows == 0) return;
    grid_->selectRow(std::clamp(row, 0, rows - 1));
}

}  // namespace rvz99
