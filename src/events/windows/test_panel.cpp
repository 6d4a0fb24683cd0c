/*
 * Shows one test as a form and carries it both ways: setValues and fillNewTestDefaults write a
 * TestValues into the boxes, and values reads them back after editing. Signals from the drop-downs
 * and one event filter for lost focus apply the rules that link the boxes while the user works.
 * The six results live in results_ in the order the constructor adds them, and values, setValues
 * and boxOf pick them by that position. A caller that saves should run refuseInvalidDate before
 * values, which turns an unreadable date into the empty one.
 */
#include "events/windows/test_panel.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/month_arithmetic.h"
#include "events/reference_numbers.h"
#include "forms/choice_inputs.h"
#include "forms/date_box.h"
#include "forms/edit_box.h"
#include "forms/failure.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"

namespace voltrell::events {
namespace {

// Three digits cap a typed period at 999, far within the int that values converts it to.
constexpr int kPeriodDigits = 3;

// A result box and its drop-down share these options and the same length, so an entry copied from
// one fits the other.
forms::BoxOptions upperCase(int maxLength, engine::CodePage page) {
  return {.upperCase = true, .selectOnEntry = true, .maxLength = maxLength, .codePage = page};
}

// Leaving for good: not for a drop-down's own list or a menu.
bool leaves(const QEvent* event) {
  // The type is tested first because the cast to QFocusEvent is only valid for a focus event.
  return event->type() == QEvent::FocusOut &&
         static_cast<const QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
}

}  // namespace

// The grid rows come out as 0 heading, 1 reference, 2 to 7 results, 8 tester, 9 dates, 10 period,
// 11 and 12 the comments with their caption.
TestPanel::TestPanel(engine::CodePage page, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TestPanel"));
  heading_ = forms::headingLabel(QStringLiteral("lblTestResult"),
                                 QStringLiteral("Initial Test Result"), {.scale = 1.2}, this);
  // Holds the appliance number for the window around the panel; it is hidden, gets no place in the
  // grid and is not part of values.
  code_ = new QLineEdit(this);
  code_->setObjectName(QStringLiteral("Code"));
  code_->setReadOnly(true);
  code_->hide();
  refno_ = new forms::TextBox(QStringLiteral("Refno"), upperCase(kReferenceWidth, page), this);
  refno_->installEventFilter(this);

  // Constructing the grid with the panel as parent makes it layout(), which addResult and
  // offerNextReference cast back to a grid, so it must exist before either runs.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(heading_, 0, 0, 1, 3);
  grid->addWidget(forms::captionLabel(QStringLiteral("Register No. Ref:"), refno_, this), 1, 0);
  grid->addWidget(refno_, 1, 1);

  const QString pass = QStringLiteral("PASS"), fail = QStringLiteral("FAIL");
  const QString none = QStringLiteral("N/A");
  // The visual test passes false: leaving its drop-down copies nothing, only a pick or a keystroke
  // does. The order of these six calls fixes the indexes used by values, setValues and boxOf.
  addResult(QStringLiteral("VisualTest"), QStringLiteral("1) Visual Test"), {pass, fail}, false,
            page);
  addResult(QStringLiteral("EarthBond"), QStringLiteral("2) Earth Bond Test"), {pass, fail, none},
            true, page);
  addResult(QStringLiteral("Continuity"), QStringLiteral("3) P.N. Fuse Continuity"),
            {pass, fail, none}, true, page);
  addResult(QStringLiteral("Insulation"), QStringLiteral("4) Insulation Test"),
            {QStringLiteral(">20MOHM"), fail}, true, page);
  addResult(QStringLiteral("Operation"), QStringLiteral("5) Load / Operation Test"),
            {pass, fail, none}, true, page);
  addResult(QStringLiteral("Other"), QStringLiteral("6) Other"), {none}, true, page);
  // Starts at the row addResult gave the first caption, so each box and drop-down lands beside its
  // own caption; six results leave row at 8 for the tester.
  int row = 2;
  for (const Result& result : results_) {
    grid->addWidget(result.box, row, 1);
    grid->addWidget(result.drop, row, 2);
    ++row;
  }

  worker_ = new forms::TextBox(QStringLiteral("Worker"), upperCase(kResultWidth, page), this);
  edate_ = new forms::DateBox(QStringLiteral("eDATE"), this);
  period_ = new forms::TextBox(
      QStringLiteral("period"),
      {.digitsOnly = true, .selectOnEntry = true, .maxLength = kPeriodDigits, .codePage = page},
      this);
  renew_ = new forms::DateBox(QStringLiteral("Renew"), this);
  comments_ = new forms::EditBox(QStringLiteral("Comments"), {.codePage = page}, this);
  edate_->installEventFilter(this);
  period_->installEventFilter(this);
  const int boxWidth = worker_->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('W')));
  worker_->setMinimumWidth(boxWidth);
  for (QWidget* narrow : {static_cast<QWidget*>(edate_), static_cast<QWidget*>(renew_),
                          static_cast<QWidget*>(refno_)}) {
    // Twelve digits' width leaves some room around a ten-character date.
    narrow->setFixedWidth(narrow->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))));
  }
  period_->setFixedWidth(period_->fontMetrics().horizontalAdvance(QString(6, QLatin1Char('0'))));
  comments_->setFixedHeight(comments_->fontMetrics().lineSpacing() * 3 + 12);

  auto* periodRow = new QHBoxLayout;
  periodRow->addWidget(period_);
  periodRow->addWidget(new QLabel(QStringLiteral("(Months)"), this));
  periodRow->addStretch(1);
  // The caption uses row as it stands and the input's row++ then moves on, so both share one line;
  // the pairs below work the same way.
  grid->addWidget(forms::captionLabel(QStringLiteral("Tested By"), worker_, this), row, 0);
  grid->addWidget(worker_, row++, 1);
  auto* datesRow = new QHBoxLayout;
  datesRow->addWidget(edate_);
  datesRow->addSpacing(24);
  datesRow->addWidget(forms::captionLabel(QStringLiteral("Next Test Due"), renew_, this));
  datesRow->addWidget(renew_);
  datesRow->addStretch(1);
  grid->addWidget(forms::captionLabel(QStringLiteral("Test Date"), edate_, this), row, 0);
  grid->addLayout(datesRow, row++, 1, 1, 2);
  grid->addWidget(
      forms::captionLabel(QStringLiteral("Required Frequency of Testing"), period_, this), row, 0);
  grid->addLayout(periodRow, row++, 1, 1, 2);
  grid->addWidget(forms::captionLabel(QStringLiteral("Special Precautions when testing in future"),
                                      comments_, this),
                  row++, 0, 1, 3);
  grid->addWidget(comments_, row, 0, 1, 3);
  grid->setColumnStretch(1, 1);
}

// Creates one result's box and drop-down, places the caption and connects the copying; the
// constructor puts the two inputs in the grid afterwards.
void TestPanel::addResult(const QString& name, const QString& caption, const QStringList& entries,
                          bool copiesOnLeaving, engine::CodePage page) {
  auto* box = new forms::TextBox(name, upperCase(kResultWidth, page), this);
  auto* drop = new forms::DropDown(name.toUpper() + QStringLiteral("DROP"),
                                   upperCase(kResultWidth, page), this);
  drop->addItems(entries);
  // Adding items to an empty combo box selects the first one, so without this a new panel would
  // show "PASS" in a drop-down nobody touched.
  drop->setCurrentIndex(-1);
  drop->setMinimumWidth(drop->fontMetrics().horizontalAdvance(QString(10, QLatin1Char('W'))));
  auto* grid = static_cast<QGridLayout*>(layout());
  // The size is read before the push below: the first result gets row 2 + 0 = 2, the sixth 2 + 5 =
  // 7.
  grid->addWidget(forms::captionLabel(caption, box, this), 2 + static_cast<int>(results_.size()),
                  0);
  results_.push_back({box, drop, copiesOnLeaving});
  // The lambdas capture this copy by value; a reference into results_ would dangle once a later
  // push_back moves the vector's elements.
  const Result result = results_.back();
  // Both signals come from user action only, so filling or clearing a drop-down in setValues never
  // copies back into a box.
  connect(drop, &QComboBox::activated, this,
          [this, result](int index) { copyEntry(result, result.drop->itemText(index)); });
  connect(drop->textBox(), &QLineEdit::textEdited, this,
          [this, result](const QString& text) { copyEntry(result, text); });
  // The filter sits on the drop-down, not its text box, because an editable combo box is the focus
  // proxy of its line edit.
  if (copiesOnLeaving) drop->installEventFilter(this);
}

// Replaces the whole text of the box, with an empty entry too, and takes the focus there even when
// the user was leaving for another input.
void TestPanel::copyEntry(const Result& result, const QString& entry) {
  result.box->setText(entry);
  result.box->setFocus(Qt::OtherFocusReason);
}

// Runs before the watched input handles the event itself; passing it on to the base class lets
// that input still finish losing the focus.
bool TestPanel::eventFilter(QObject* watched, QEvent* event) {
  if (leaves(event)) {
    // Recomputes even if neither value changed, so a next-test date typed by hand lasts only until
    // one of these two boxes is left again.
    if (watched == edate_ || watched == period_) {
      recomputeRenew();
    } else if (watched == refno_) {
      refno_->setText(alignedReference(refno_->text()));
    } else {
      for (const Result& result : results_) {
        if (watched == result.drop) copyEntry(result, result.drop->currentText());
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reads through values, so a blank or unreadable test date goes in as the empty date and a blank
// period as 0 months.
void TestPanel::recomputeRenew() {
  const TestValues now = values();
  renew_->setDate(common::ADDMONTHS(now.edate, now.period));
}

void TestPanel::setHeading(const QString& heading) { heading_->setText(heading); }
QString TestPanel::heading() const { return heading_->text(); }
void TestPanel::setAssetNumber(const QString& assetNo) { code_->setText(assetNo); }
QString TestPanel::assetNumber() const { return code_->text(); }
void TestPanel::setReference(const QString& refno) { refno_->setText(refno); }

// Meant to be called once per panel, as each call adds another button in the same cell. The click
// handler keeps a reference to the table, which must therefore outlive the button.
void TestPanel::offerNextReference(engine::Table& assets) {
  QPushButton* next =
      forms::namedButton(QStringLiteral("NextRefno"), QStringLiteral("&Next..."), this);
  // Keeps Enter in a dialog from pressing this button as the default.
  next->setAutoDefault(false);
  static_cast<QGridLayout*>(layout())->addWidget(next, 1, 2, Qt::AlignLeft);
  connect(next, &QPushButton::clicked, this, [this, &assets] {
    forms::guardAs(QStringLiteral("TestPanel.NextRefno.Click"), [this, &assets] {
      // The number is fetched before anything changes, so if that throws, the reference and the
      // focus stay as they were.
      setReference(GETNEXTREFNO(assets));
      refno_->setFocus(Qt::OtherFocusReason);
    });
  });
}

TestValues TestPanel::values() const {
  TestValues values;
  values.refno = refno_->text();
  // These pointers must stay in the order of the addResult calls and be no fewer than results_,
  // since the loop indexes them by its size.
  QString* results[] = {&values.visualTest, &values.earthBond, &values.continuity,
                        &values.insulation, &values.operation, &values.other};
  for (std::size_t i = 0; i < results_.size(); ++i) *results[i] = results_[i].box->text();
  values.worker = worker_->text();
  values.edate = edate_->date().value_or(engine::Date());
  // Blank text converts to 0.
  values.period = period_->text().trimmed().toInt();
  values.renew = renew_->date().value_or(engine::Date());
  values.comments = comments_->toPlainText();
  return values;
}

// Sets the next-test date as given instead of recomputing it, so a stored date that does not match
// the period is kept.
void TestPanel::setValues(const TestValues& values) {
  refno_->setText(values.refno);
  const QString* results[] = {&values.visualTest, &values.earthBond, &values.continuity,
                              &values.insulation, &values.operation, &values.other};
  for (std::size_t i = 0; i < results_.size(); ++i) {
    results_[i].box->setText(*results[i]);
    results_[i].drop->setCurrentIndex(-1);
    results_[i].drop->setEditText(QString());
  }
  worker_->setText(values.worker);
  edate_->setDate(values.edate);
  period_->setText(QString::number(values.period));
  renew_->setDate(values.renew);
  comments_->setPlainText(values.comments);
}

// The reference is read back from its box, so a caller must set it before or after this call, not
// through `last`. The next-test date is worked out here because setValues does not derive it.
void TestPanel::fillNewTestDefaults(const TestValues& last, engine::Date today) {
  TestValues values = last;
  values.refno = refno_->text();
  values.edate = today;
  values.period = kDefaultPeriod;
  values.renew = common::ADDMONTHS(today, kDefaultPeriod);
  values.comments.clear();
  setValues(values);
}

// Null means the panel has no box for the refusal: the description belongs to the window, which
// hands its input to showRefusal.
QWidget* TestPanel::boxOf(TestRefusal refusal) const {
  switch (refusal) {
    case TestRefusal::WorkerMissing:
      return worker_;
    case TestRefusal::VisualTestMissing:
      return results_[0].box;
    case TestRefusal::EarthBondMissing:
      return results_[1].box;
    case TestRefusal::ContinuityMissing:
      return results_[2].box;
    case TestRefusal::InsulationMissing:
      return results_[3].box;
    case TestRefusal::OperationMissing:
      return results_[4].box;
    case TestRefusal::None:
    case TestRefusal::DescriptionMissing:
      break;
  }
  return nullptr;
}

// The test date comes first, so it takes the focus when both are wrong.
bool TestPanel::refuseInvalidDate() const { return forms::refuseInvalidDate({edate_, renew_}); }

void TestPanel::showRefusal(TestRefusal refusal, QWidget* description) {
  if (refusal == TestRefusal::None) return;
  forms::showMessage(refusalText(refusal), QStringLiteral("Problem"));
  QWidget* box = refusal == TestRefusal::DescriptionMissing ? description : boxOf(refusal);
  // With a null `description` the message is still shown and the focus stays put.
  if (box != nullptr) box->setFocus(Qt::OtherFocusReason);
}

}  // namespace voltrell::events
