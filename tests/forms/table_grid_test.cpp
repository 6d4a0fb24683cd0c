// The grid over a table cursor: a 100,000-record table opens reading only what is shown,
// the model satisfies QAbstractItemModelTester, deleted records stay hidden, and the table's
// cursor is back where it was after the grid read rows.
#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "engine/table.h"
#include "forms/grid.h"
#include "forms/table_grid_model.h"

using namespace voltrell;
using namespace voltrell::forms;

namespace {

// Pads with leading spaces to the 10 characters of CODE: 42 becomes eight spaces and "42". The
// number must not take more than 10 characters, or the unsigned subtraction would wrap; no
// non-negative 32-bit int does.
std::string code(int n) {
  std::string text = std::to_string(n);
  return std::string(10 - text.size(), ' ') + text;
}

// CODE C(10) right-aligned numbers 1..count, DESCRIP C(30), ACQUIRED D.
std::unique_ptr<engine::Table> makeRegister(const QString& folder, int count) {
  // Every test uses this same path in the shared folder, so each call starts the table anew and
  // the table of an earlier call must already be closed.
  const std::filesystem::path path = (folder + QStringLiteral("/POPASSET.DBF")).toStdString();
  engine::Table::create(path, {{"CODE", engine::FieldType::Character, 10},
                               {"DESCRIP", engine::FieldType::Character, 30},
                               {"ACQUIRED", engine::FieldType::Date}});
  auto table = engine::Table::open(path, {.mode = engine::OpenMode::Exclusive});
  // The table starts empty and no order is set, so record n holds code n. While nothing is
  // deleted, a grid row is therefore the record number less one.
  for (int n = 1; n <= count; ++n) {
    table->appendBlank();
    // For n = 1 this gives "KETTLE 1" and 2 February 2020. The month stays within 1 to 12 and the
    // day within 1 to 28, so every date is valid and the optional can be dereferenced.
    table->replace({{"CODE", code(n)},
                    {"DESCRIP", std::string(n % 2 ? "KETTLE " : "DRILL ") + std::to_string(n)},
                    {"ACQUIRED", *engine::Date::fromYmd(2020, 1 + n % 12, 1 + n % 28)}});
  }
  return table;
}

// The third value decides whether the header is bold, which the header test checks: true for Code,
// false for Date Purchased.
std::vector<GridColumn> columns() {
  return {{QStringLiteral("Code"), QStringLiteral("CODE"), true, {}},
          {QStringLiteral("Description"), QStringLiteral("DESCRIP"), true, {}},
          {QStringLiteral("Date Purchased"), QStringLiteral("ACQUIRED"), false, {}}};
}

// A grid over the table, shown at the given size.
struct ShownGrid {
  // Declared before the grid so that it outlives it: members are destroyed in reverse order, and
  // the grid holds a pointer to the model.
  TableGridModel model;
  Grid grid{QStringLiteral("Grid1")};
  ShownGrid(engine::Table& table, QSize size) : model(table, columns()) {
    grid.setGridModel(&model);
    grid.resize(size);
    grid.show();
    // A failed QVERIFY would only leave the constructor and let the test go on with a hidden grid,
    // so the run is ended instead.
    if (!QTest::qWaitForWindowExposed(&grid)) qFatal("the grid was not shown");
  }
};

}  // namespace

class TableGridTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

 private slots:
  // Both settings are global to the process, so they are set again before each test and each data
  // row.
  void init() {
    engine::engineSettings().hideDeleted = true;
    common::setDateOrderInForce(common::DateOrder::British);
  }

  void aLargeTableOpensWithoutReadingEveryRow() {
    auto table = makeRegister(folder_.path(), 100000);
    table->goTop();
    TableGridModel model(*table, columns());
    Grid grid(QStringLiteral("Grid1"));
    grid.setGridModel(&model);
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.showCurrentRecord();
    // Pending events and a forced repaint make the grid do its reading now, so the count checked
    // below includes what painting needs.
    QCoreApplication::processEvents();
    grid.viewport()->repaint();

    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("         1"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("KETTLE 1"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("02/02/2020"));
    // Under 500 rows read out of 100,000. The row count is only the rows found so far, and
    // canFetchMore says that more remain.
    QVERIFY2(model.rowsRead() < 500, qPrintable(QString::number(model.rowsRead())));
    QVERIFY(model.rowCount() < 1000);
    QVERIFY(model.canFetchMore({}));
    QCOMPARE(grid.currentIndex().row(), 0);
  }

  void findingAFarRecordReadsOnlyUpToIt() {
    auto table = makeRegister(folder_.path(), 5000);
    TableGridModel model(*table, columns());
    table->go(2345);
    // The model fetches rows until it comes to the table's record, so record 2345 is found at row
    // 2344. The table must then be back on 2345, and the reads may exceed the record's position by
    // less than two batches.
    const auto row = model.rowOfCurrentRecord();
    QCOMPARE(row, std::optional<int>(2344));
    QCOMPARE(table->recno(), 2345u);
    QVERIFY(model.rowsRead() < 2345 + 2 * TableGridModel::kBatch);
  }

  void modelPassesTheItemModelTesterWhileFetching() {
    auto table = makeRegister(folder_.path(), 350);
    TableGridModel model(*table, columns());
    {
      QAbstractItemModelTester tester(&model,
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
      while (model.canFetchMore({})) model.fetchMore({});
      QCOMPARE(model.rowCount(), 350);
      QVERIFY(!model.canFetchMore({}));
    }
    // (The tester itself fetches inside its reset checks, so reload is checked without it.)
    model.reload();
    // Reloading forgets the 350 rows found and starts again with the first batch.
    QCOMPARE(model.rowCount(), TableGridModel::kBatch);
  }

  void deletedRecordsAreHiddenAndTheCursorIsPutBack_data() {
    QTest::addColumn<int>("standOn");  // 0: end of table
    QTest::newRow("on a record") << 4;
    QTest::newRow("at the end") << 0;
  }
  void deletedRecordsAreHiddenAndTheCursorIsPutBack() {
    QFETCH(int, standOn);
    auto table = makeRegister(folder_.path(), 6);
    for (const std::uint32_t recno : {2u, 5u}) {
      table->go(recno);
      table->deleteRecord();
    }
    if (standOn > 0) {
      table->go(static_cast<std::uint32_t>(standOn));
    } else {
      // Skipping one past the last record is what puts the table at its end.
      table->goBottom();
      table->skip(1);
    }
    // Noted before the model is built, because building it and asking for its rows may read
    // through the same cursor.
    const bool eof = table->eof();
    const std::uint32_t recno = table->recno();
    TableGridModel model(*table, columns());
    QStringList codes;
    for (int row = 0; row < model.rowCount(); ++row)
      codes << model.index(row, 0).data().toString().trimmed();
    QCOMPARE(codes, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("6")}));
    QCOMPARE(table->eof(), eof);
    QCOMPARE(table->recno(), recno);
    // With 2 and 5 hidden the rows are records 1, 3, 4 and 6, so record 4 is at row 2. At the end
    // of the table there is no row to report.
    QCOMPARE(model.rowOfCurrentRecord(), standOn > 0 ? std::optional<int>(2) : std::nullopt);
  }

  // Home and End reach the first and last rows (past the rows found so far), Page Up and Page
  // Down move a page; the table follows every move.
  void homeEndAndPageKeysMoveTheTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("fromRecord");
    QTest::addColumn<QString>("expected");  // the record after, or "up"/"down" for a page move
    QTest::newRow("End") << int(Qt::Key_End) << 5 << "250";
    QTest::newRow("Home") << int(Qt::Key_Home) << 240 << "1";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 5 << "down";
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 240 << "up";
  }
  // The table is placed first and the grid then made to show that record, so the key starts from a
  // known row. The table's record is read after the key and must agree with the current row.
  void homeEndAndPageKeysMoveTheTable() {
    QFETCH(int, key);
    QFETCH(int, fromRecord);
    QFETCH(QString, expected);
    auto table = makeRegister(folder_.path(), 250);
    table->go(static_cast<std::uint32_t>(fromRecord));
    ShownGrid shown(*table, {600, 300});
    Grid& grid = shown.grid;
    grid.showCurrentRecord();
    grid.setFocus();
    QTest::keyClick(&grid, static_cast<Qt::Key>(key));
    const auto at = static_cast<int>(table->recno());
    QCOMPARE(grid.currentIndex().row(), at - 1);
    // The size of a page depends on the height of a row, so only a move of more than 3 records is
    // asked for: from 5 to at least 9, or from 240 to at most 236.
    if (expected == u"down") {
      QVERIFY2(at > fromRecord + 3, qPrintable(QString::number(at)));
    } else if (expected == u"up") {
      QVERIFY2(at < fromRecord - 3, qPrintable(QString::number(at)));
    } else {
      QCOMPARE(at, expected.toInt());
    }
  }

  // An empty list shows no scroll bars; a long one shows the vertical bar.
  void scrollBarsAppearOnlyWhenRowsDoNotFit() {
    // The table and grid are made afresh in each turn, so the empty list and the long one do not
    // affect each other.
    for (const int count : {0, 250}) {
      auto table = makeRegister(folder_.path(), count);
      table->goTop();
      ShownGrid shown(*table, {600, 300});
      QCOMPARE(shown.grid.verticalScrollBar()->isVisible(), count > 0);
      QVERIFY(!shown.grid.horizontalScrollBar()->isVisible());
    }
  }

  void choosingARowMovesTheTableAndHeadersShowTheOrder() {
    auto table = makeRegister(folder_.path(), 20);
    table->goTop();
    TableGridModel model(*table, columns());
    Grid grid(QStringLiteral("Grid1"));
    grid.setGridModel(&model);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The spy is attached once the grid is shown, so only later moves are counted. Choosing row 7
    // puts the table on record 8 and signals once.
    QSignalSpy moved(&grid, &Grid::currentRecordChanged);
    grid.setCurrentIndex(model.index(7, 1));
    QCOMPARE(table->recno(), 8u);
    QCOMPARE(moved.count(), 1);

    table->go(15);  // another window moved the table
    // Following the table to record 15 makes row 14 current but sends no signal, so the count
    // stays at 1.
    grid.showCurrentRecord();
    QCOMPARE(grid.currentIndex().row(), 14);
    QCOMPARE(moved.count(), 1);

    // The highlight turns only the header's colour to blue. Boldness comes from the column itself,
    // so Code stays bold while it is black.
    model.setHighlightedColumn(1);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0, 0, 255));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0, 0, 0));
    QVERIFY(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  }
};

QTEST_MAIN(TableGridTest)
#include "table_grid_test.moc"
