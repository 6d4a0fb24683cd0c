// The paged grid over a table's tag order: a page of a 100,000-record table opens, turns to
// its end and back and follows a found record reading about a page each time; the model
// satisfies QAbstractItemModelTester; pages stay full at the ends; deleted records are
// hidden; the table's cursor is back where it stood after every read; choosing a row, the
// page keys and gaining the focus move the table only as the user asked; the bars shown only
// as needed; a read failure while turning the page goes to the failure handler.
#include "forms/paged_grid.h"

#include <QAbstractItemModelTester>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "forms/failure.h"
#include "forms/paged_grid_model.h"

using namespace voltrell;
using namespace voltrell::forms;

namespace {

std::string code(int n) {
  std::string text = std::to_string(n);
  return std::string(10 - text.size(), ' ') + text;
}

// CODE right-aligned 1..count; NAME "ITEM " + the number counted down, so that tag BYNAME
// lists the records in the reverse of their record order.
std::unique_ptr<engine::Table> makeTable(const QString& folder, int count,
                                         engine::FileSystem* files = nullptr) {
  const std::filesystem::path path = (folder + QStringLiteral("/ITEMS.DBF")).toStdString();
  engine::Table::create(
      path,
      {{"CODE", engine::FieldType::Character, 10}, {"NAME", engine::FieldType::Character, 20}},
      {.fileSystem = files});
  auto table =
      engine::Table::open(path, {.mode = engine::OpenMode::Exclusive, .fileSystem = files});
  engine::TagSpec byName;
  byName.name = "BYNAME";
  byName.expression = "NAME";
  table->createTag(byName);
  {
    engine::AppendBatch batch(*table);
    for (int n = 1; n <= count; ++n)
      table->append({{"CODE", code(n)}, {"NAME", "ITEM " + code(count + 1 - n)}});
    batch.commit();
  }
  table->setOrder("BYNAME");
  table->goTop();
  return table;
}

std::vector<GridColumn> columns() {
  return {{QStringLiteral("Code"), QStringLiteral("CODE"), true, {}},
          {QStringLiteral("Name"), QStringLiteral("NAME"), false, {}}};
}

// A grid over the table with its page bar beside it, shown at the given size.
struct ShownGrid {
  PagedGridModel model;
  QWidget window;
  PagedGrid* grid = new PagedGrid(QStringLiteral("Grid1"));
  ShownGrid(engine::Table& table, QSize size, bool barsAsNeeded = false) : model(table, columns()) {
    grid->setGridModel(&model);
    if (barsAsNeeded) grid->showScrollBarsAsNeeded();
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(gridBesidePageBar(grid));
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("the grid was not shown");
    grid->showCurrentRecord();
  }
};

// Puts the table on record `recno`, or past its last record for 0.
void stand(engine::Table& table, int recno) {
  if (recno > 0) {
    table.go(static_cast<std::uint32_t>(recno));
  } else {
    table.goBottom();
    table.skip(1);
  }
}

QStringList codesShown(const PagedGridModel& model) {
  QStringList codes;
  for (int row = 0; row < model.rowCount(); ++row)
    codes << model.index(row, 0).data().toString().trimmed();
  return codes;
}

}  // namespace

class PagedGridTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

 private slots:
  void init() { engine::engineSettings().hideDeleted = true; }
  void cleanup() { setFailureHandler({}); }

  void aLargeTableIsReadAPageAtATime() {
    auto table = makeTable(folder_.path(), 100000);
    ShownGrid shown(*table, {500, 400});
    PagedGridModel& model = shown.model;
    PagedGrid& grid = *shown.grid;
    const int rows = model.rowCount();
    QCOMPARE(rows, model.pageRows());
    QVERIFY(rows > 5 && rows < 40);
    QCOMPARE(model.index(0, 0).data().toString().trimmed(), QStringLiteral("100000"));
    std::uint64_t read = model.rowsRead();
    QVERIFY2(read < 10u * static_cast<unsigned>(rows), qPrintable(QString::number(read)));

    const auto costOf = [&](auto&& step) {
      read = model.rowsRead();
      step();
      return model.rowsRead() - read;
    };
    const auto limit = 4u * static_cast<unsigned>(rows) + 4;
    QVERIFY(costOf([&] { QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); }) < limit);
    QCOMPARE(table->recno(), 1u);
    QCOMPARE(codesShown(model).back(), QStringLiteral("1"));
    QVERIFY(model.atLast());
    QVERIFY(!model.atFirst());
    QCOMPARE(grid.pageBar()->value(), grid.pageBar()->maximum());
    QVERIFY(costOf([&] { QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier); }) < limit);
    QCOMPARE(table->recno(), 100000u);
    QCOMPARE(grid.pageBar()->value(), 0);
    QVERIFY(costOf([&] {
              QVERIFY(table->seek(std::string("ITEM ") + code(50000)));
              grid.showCurrentRecord();
            }) < limit);
    QCOMPARE(model.index(grid.currentIndex().row(), 0).data().toString().trimmed(),
             QStringLiteral("50001"));
    QCOMPARE(grid.pageBar()->value(), 1);
  }

  // Rows are chosen whole, so Home and End go to the first and last record, with or without
  // Ctrl (the table's own order: BYNAME lists record 200 first).
  void homeAndEndGoToTheFirstAndLastRecord_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("alone") << int(Qt::NoModifier);
    QTest::newRow("with Ctrl") << int(Qt::ControlModifier);
  }
  void homeAndEndGoToTheFirstAndLastRecord() {
    QFETCH(int, modifiers);
    auto table = makeTable(folder_.path(), 200);
    ShownGrid shown(*table, {500, 300});
    PagedGridModel& model = shown.model;
    PagedGrid& grid = *shown.grid;
    QTest::keyClick(&grid, Qt::Key_End, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(table->recno(), 1u);
    QVERIFY(model.atLast());
    QTest::keyClick(&grid, Qt::Key_Home, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(table->recno(), 200u);
    QVERIFY(model.atFirst());
  }

  void pagesStayFullAtTheEndsAndFollowTheCursor() {
    auto table = makeTable(folder_.path(), 50);
    PagedGridModel model(*table, columns());
    model.setPageRows(10);
    QCOMPARE(codesShown(model).first(), QStringLiteral("50"));
    model.scrollBy(45);  // past the end: the last full page
    QCOMPARE(codesShown(model), QStringLiteral("10 9 8 7 6 5 4 3 2 1").split(QLatin1Char(' ')));
    model.scrollBy(-3);
    QCOMPARE(codesShown(model).first(), QStringLiteral("13"));
    model.scrollBy(-100);
    QCOMPARE(codesShown(model).first(), QStringLiteral("50"));
    QVERIFY(model.atFirst());

    table->go(40);  // one below the page: the page turns by one
    QCOMPARE(model.showCurrentRecord(), std::optional<int>(9));
    QCOMPARE(codesShown(model).first(), QStringLiteral("49"));
    table->go(20);  // far off: the page starts at it
    QCOMPARE(model.showCurrentRecord(), std::optional<int>(0));
    table->go(3);  // near the end: a full page ending with the last record
    QCOMPARE(model.showCurrentRecord(), std::optional<int>(7));
    QCOMPARE(codesShown(model).first(), QStringLiteral("10"));
    table->goBottom();
    table->skip(1);
    QCOMPARE(model.showCurrentRecord(), std::nullopt);
    QVERIFY(table->eof());

    model.setPageRows(100);  // more rows than records
    QCOMPARE(model.rowCount(), 50);
    QVERIFY(model.atFirst() && model.atLast());
  }

  void deletedRecordsAreHiddenAndTheCursorIsPutBack_data() {
    QTest::addColumn<int>("standOn");  // 0: end of table
    QTest::newRow("on a record") << 4;
    QTest::newRow("at the end") << 0;
  }
  void deletedRecordsAreHiddenAndTheCursorIsPutBack() {
    QFETCH(int, standOn);
    auto table = makeTable(folder_.path(), 8);
    PagedGridModel model(*table, columns());
    model.setPageRows(4);
    model.scrollBy(2);  // the page starts at record 6
    for (const std::uint32_t recno : {6u, 2u}) {
      table->go(recno);
      table->deleteRecord();
    }
    stand(*table, standOn);
    const bool eof = table->eof();
    const std::uint32_t recno = table->recno();
    model.reload();  // its first record deleted: the page starts after it
    QCOMPARE(codesShown(model), QStringLiteral("5 4 3 1").split(QLatin1Char(' ')));
    model.showFirst();
    QCOMPARE(codesShown(model), QStringLiteral("8 7 5 4").split(QLatin1Char(' ')));
    model.showLast();
    QCOMPARE(table->eof(), eof);
    QCOMPARE(table->recno(), recno);
    QCOMPARE(model.showCurrentRecord(), standOn > 0 ? std::optional<int>(1) : std::nullopt);
  }

  void modelPassesTheItemModelTesterWhilePaging() {
    auto table = makeTable(folder_.path(), 35);
    PagedGridModel model(*table, columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPageRows(7);
    model.scrollBy(3);
    model.showLast();
    model.showFirst();
    model.setHighlightedColumn(1);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0, 0, 255));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0, 0, 0));
    QVERIFY(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  }

  // Choosing a row moves the table and says so; following the table after another window
  // moved it highlights its row without a word.
  void choosingARowMovesTheTableAndFollowingItDoesNot() {
    auto table = makeTable(folder_.path(), 20);
    ShownGrid shown(*table, {500, 400});
    QSignalSpy moved(shown.grid, &PagedGrid::currentRecordChanged);
    shown.grid->setCurrentIndex(shown.model.index(7, 1));
    QCOMPARE(table->recno(), 13u);
    QCOMPARE(moved.count(), 1);
    table->go(5);
    shown.grid->showCurrentRecord();
    QCOMPARE(shown.grid->currentIndex().row(), 15);
    QCOMPARE(moved.count(), 1);
  }

  // Page Down and Page Up turn a page, keeping the highlighted row, and the table follows.
  void pageKeysTurnAPageWithTheTable() {
    auto table = makeTable(folder_.path(), 200);
    ShownGrid shown(*table, {500, 300});
    const int rows = shown.model.pageRows();
    QVERIFY(rows > 3);
    shown.grid->setFocus();
    QTest::keyClick(shown.grid, Qt::Key_Down);
    QTest::keyClick(shown.grid, Qt::Key_Down);
    QCOMPARE(table->recno(), 198u);
    QTest::keyClick(shown.grid, Qt::Key_PageDown);
    QCOMPARE(table->recno(), static_cast<std::uint32_t>(198 - rows));
    QCOMPARE(shown.grid->currentIndex().row(), 2);
    QCOMPARE(codesShown(shown.model).at(2).toUInt(), table->recno());
    QTest::keyClick(shown.grid, Qt::Key_PageUp);
    QCOMPARE(table->recno(), 198u);
    QCOMPARE(shown.grid->currentIndex().row(), 2);
  }

  // Gaining the focus leaves the table where it stands: at its end no row is made current.
  void gainingTheFocusChoosesNoRow_data() {
    QTest::addColumn<int>("standOn");  // 0: end of table
    QTest::newRow("on a record") << 17;
    QTest::newRow("at the end") << 0;
  }
  void gainingTheFocusChoosesNoRow() {
    QFETCH(int, standOn);
    auto table = makeTable(folder_.path(), 20);
    stand(*table, standOn);
    ShownGrid shown(*table, {500, 400});
    auto* input = new QLineEdit(&shown.window);
    input->show();
    input->setFocus();
    QSignalSpy moved(shown.grid, &PagedGrid::currentRecordChanged);
    shown.grid->refresh();  // after writes elsewhere
    shown.grid->setFocus(Qt::TabFocusReason);
    QVERIFY(shown.grid->hasFocus());
    QCOMPARE(moved.count(), 0);
    QCOMPARE(table->eof(), standOn == 0);
    QCOMPARE(shown.grid->currentIndex().row(), standOn > 0 ? 20 - standOn : -1);
    QCOMPARE(shown.grid->selectionModel()->hasSelection(), standOn > 0);
  }

  // Shown only as needed, the page bar appears while the records fill more than a page
  // (and goes once a larger grid holds them all), the horizontal bar not while the columns
  // fit; by default both are always there.
  void scrollBarsAsNeededShowOnlyWhenRowsOrColumnsDoNotFit_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("asNeeded");
    QTest::addColumn<bool>("pageBar");
    QTest::newRow("empty") << 0 << true << false;
    QTest::newRow("one page") << 3 << true << false;
    QTest::newRow("many pages") << 40 << true << true;
    QTest::newRow("always, one page") << 3 << false << true;
  }
  void scrollBarsAsNeededShowOnlyWhenRowsOrColumnsDoNotFit() {
    QFETCH(int, records);
    QFETCH(bool, asNeeded);
    QFETCH(bool, pageBar);
    auto table = makeTable(folder_.path(), records);
    ShownGrid shown(*table, {500, 300}, asNeeded);
    QCOMPARE(shown.grid->pageBar()->isVisible(), pageBar);
    QCOMPARE(shown.grid->horizontalScrollBar()->isVisible(), !asNeeded);
    if (!pageBar) return;
    shown.window.resize(500, 40 * shown.grid->rowHeight(0) + 100);
    QTest::qWait(50);
    QVERIFY(shown.model.atFirst() && shown.model.atLast());
    QCOMPARE(shown.grid->pageBar()->isVisible(), !asNeeded);
  }

  // A failed read while a key turns the page is handed to the failure handler, not thrown
  // through the event loop; once the file reads again the grid shows its rows again.
  void aReadFailureWhileTurningThePageGoesToTheFailureHandler() {
    engine::io::FaultyFileSystem faulty;
    auto table = makeTable(folder_.path(), 200, &faulty);
    ShownGrid shown(*table, {500, 300});
    std::vector<Failure> failures;
    setFailureHandler([&](const Failure& failure) { failures.push_back(failure); });
    shown.grid->setFocus();
    faulty.arm(engine::io::Fault::ShortRead, 0, true, "ITEMS.DBF");
    QTest::keyClick(shown.grid, Qt::Key_PageDown);
    faulty.disarm();
    QCOMPARE(failures.size(), std::size_t{1});
    QCOMPARE(failures[0].procedure, QStringLiteral("Grid1.Scrolled"));
    QVERIFY2(failures[0].detail.contains(QStringLiteral("ITEMS.DBF")),
             qPrintable(failures[0].detail));
    QTest::keyClick(shown.grid, Qt::Key_Home);
    QCOMPARE(failures.size(), std::size_t{1});
    QCOMPARE(shown.model.rowCount(), shown.model.pageRows());
    QCOMPARE(table->recno(), 200u);
  }
};

QTEST_MAIN(PagedGridTest)
#include "paged_grid_test.moc"
