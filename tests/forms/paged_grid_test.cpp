// The paged grid over a table's tag order: a page of a 100,000-record table opens, turns to
// its end and back and follows a found record reading about a page each time; the model
// satisfies QAbstractItemModelTester; pages stay full at the ends; deleted records are
// hidden; and the table's cursor is back where it stood after every read.
#include "forms/paged_grid.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "engine/table.h"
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
std::unique_ptr<engine::Table> makeTable(const QString& folder, int count) {
  const std::filesystem::path path = (folder + QStringLiteral("/ITEMS.DBF")).toStdString();
  engine::Table::create(path, {{"CODE", engine::FieldType::Character, 10},
                               {"NAME", engine::FieldType::Character, 20}});
  auto table = engine::Table::open(path, {.mode = engine::OpenMode::Exclusive});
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

  void aLargeTableIsReadAPageAtATime() {
    auto table = makeTable(folder_.path(), 100000);
    PagedGridModel model(*table, columns());
    PagedGrid grid(QStringLiteral("Grid1"));
    grid.setGridModel(&model);
    grid.resize(500, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.showCurrentRecord();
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
    PagedGridModel model(*table, columns());
    PagedGrid grid(QStringLiteral("Grid1"));
    grid.setGridModel(&model);
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.showCurrentRecord();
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
    if (standOn > 0) {
      table->go(static_cast<std::uint32_t>(standOn));
    } else {
      table->goBottom();
      table->skip(1);
    }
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
    QVERIFY(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  }
};

QTEST_MAIN(PagedGridTest)
#include "paged_grid_test.moc"
