// The program's own preview: Qt's print preview captioned with the report's title, showing the
// painted pages, with "Save as PDF..." in its tool bar; a failure while painting closes the
// preview and is thrown after it.
#include "forms/services/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace voltrell;

namespace {

class CountingReport final : public forms::ReportLayout {
 public:
  explicit CountingReport(bool fails) : fails_(fails) {}
  QString name() const override { return QStringLiteral("PRNTEST"); }
  QString title() const override { return QStringLiteral("Test Report"); }
  void paint(QPainter& painter, QPrinter& printer) override {
    ++paints;
    if (fails_) throw std::runtime_error("cannot read the rows");
    painter.drawText(QPointF(100, 100), QStringLiteral("First page"));
    printer.newPage();
    painter.drawText(QPointF(100, 100), QStringLiteral("Second page"));
  }
  int paints = 0;

 private:
  bool fails_;
};

// Runs `check` on the preview once it is shown, then closes it; looks for it until the
// returned timer is destroyed.
std::unique_ptr<QTimer> whenPreviewShown(const std::function<void(QPrintPreviewDialog&)>& check) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(10);
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [check, raw = timer.get()] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QPrintPreviewDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      raw->stop();
      check(*dialog);
      dialog->reject();
      return;
    }
  });
  timer->start();
  return timer;
}

}  // namespace

class ReportPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void showsThePagesUnderTheTitleWithSaveAsPdf() {
    CountingReport report(false);
    QString title;
    QStringList actions;
    const auto watch = whenPreviewShown([&](QPrintPreviewDialog& dialog) {
      title = dialog.windowTitle();
      for (QAction* action : dialog.findChild<QToolBar*>()->actions()) actions << action->text();
    });
    forms::PreviewService::platform().preview(report, nullptr);
    QCOMPARE(title, QStringLiteral("Test Report"));
    QVERIFY2(actions.contains(QStringLiteral("Save as PDF...")), qPrintable(actions.join(u'|')));
    QVERIFY(report.paints >= 1);
  }

  void aFailureWhilePaintingIsThrownAfterThePreviewCloses() {
    CountingReport report(true);
    const auto watch = whenPreviewShown([](QPrintPreviewDialog&) {});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             forms::PreviewService::platform().preview(report, nullptr));
    QCOMPARE(report.paints, 1);
  }
};

QTEST_MAIN(ReportPreviewTest)
#include "report_preview_test.moc"
