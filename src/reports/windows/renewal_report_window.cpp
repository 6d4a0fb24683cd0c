/*
 * Runs a modal form that collects a date range and two text filters, then extracts the matching
 * tests and previews them. The quick buttons and the calendar just fill the two date boxes;
 * extraction waits for the preview button, whose handler checks the boxes, builds the request and
 * hands it to the report. Extraction and report are given the same temp folder, where the request
 * names TMPEVENT.DBF, so the extraction has to finish before the report is called.
 */
#include "reports/windows/renewal_report_window.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

#include "calendar/windows/calendar_window.h"
#include "common/clock.h"
#include "common/month_arithmetic.h"
#include "common/run_state.h"
#include "forms/choice_inputs.h"
#include "forms/date_box.h"
#include "forms/end_of_program.h"
#include "forms/long_work.h"
#include "forms/picture_button.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "reports/renewal_extraction.h"
#include "reports/renewal_report.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

constexpr int kWeekDays = 7;

// The order of the captions has to agree with the numbering behind kContains, because the
// extraction is given the chosen value and the report the chosen caption.
forms::OptionGroup* matchOption(const char* name, QWidget* parent) {
  auto* option = new forms::OptionGroup(
      QString::fromLatin1(name),
      {QStringLiteral("Starts"), QStringLiteral("Ends"), QStringLiteral("Contains")},
      Qt::Horizontal, parent);
  option->setValue(common::kContains);
  return option;
}

forms::TextBox* filterBox(const char* name, QWidget* parent) {
  return new forms::TextBox(QString::fromLatin1(name),
                            {.upperCase = true, .selectOnEntry = true, .maxLength = 30}, parent);
}

// Needs a value that has a button, since the result of button() is used unchecked; matchOption
// sets one at the start.
QString optionCaption(const forms::OptionGroup& option) {
  return option.button(option.value())->text();
}

}  // namespace

// Both tables are opened before the controls are built and stay open as long as the window,
// because the preview button can run an extraction repeatedly.
RenewalReportWindow::RenewalReportWindow(common::RunState& state, store::DataFolder& folder,
                                         QWidget* parent)
    : FormWindow(QStringLiteral("prnasset"), QStringLiteral("Asset Report"), parent),
      state_(state),
      folder_(folder),
      assets_(folder.open(store::POPASSET)),
      events_(folder.open(store::POPEVENT)) {
  statusLine()->setObjectName(QStringLiteral("MESSAGE"));
  QLabel* title = forms::headingLabel(QStringLiteral("Title"), QStringLiteral("Asset Report"),
                                      {.scale = 1.6}, this);
  title->setAlignment(Qt::AlignCenter);
  body()->addWidget(title);
  buildRangeControls();
  buildFilterControls();
  QPushButton* print =
      new forms::PictureButton(QStringLiteral("PrintBtn"), forms::Picture::Preview, this);
  print->setToolTip(QStringLiteral("Preview the report"));
  QPushButton* quit = addCloseButton(QStringLiteral("Quit"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(print);
  buttons->addWidget(quit);
  body()->addLayout(buttons);
  onClick(print, [this] { extractAndPreview(); });
  // Has to come after buildRangeControls, which creates the box.
  from_->setFocus();
  setMinimumWidth(520);
}

RenewalReportWindow::~RenewalReportWindow() = default;

void RenewalReportWindow::buildRangeControls() {
  from_ = new forms::DateBox(QStringLiteral("RenewDate"), this);
  to_ = new forms::DateBox(QStringLiteral("RenewDateTo"), this);
  fromCalendar_ =
      new forms::PictureButton(QStringLiteral("RCALENDAR"), forms::Picture::Calendar, this);
  toCalendar_ =
      new forms::PictureButton(QStringLiteral("RTCALENDAR"), forms::Picture::Calendar, this);
  auto* group = new QGroupBox(QStringLiteral("Renewal Due"), this);
  group->setObjectName(QStringLiteral("RenewalDue"));
  auto* dates = new QGridLayout(group);
  int row = 0;
  // From goes to grid row 0 and To to row 1, with the same set-up for both.
  for (auto [box, button, caption] :
       {std::tuple{from_, fromCalendar_, "&From"}, std::tuple{to_, toCalendar_, "&To"}}) {
    box->setOptions({.selectOnEntry = true, .maxLength = 10});
    // The sample text is one digit longer than the ten characters the box accepts, so a full date
    // stays visible.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    // Lets eventFilter see F7 before the box handles it.
    box->installEventFilter(this);
    // Clicking the picture leaves the focus where it was, and Tab passes over it; F7 is the way in
    // from the keyboard.
    button->setFocusPolicy(Qt::NoFocus);
    // A small picture beside its box, as high as the box.
    const int side = box->sizeHint().height();
    button->setIconSize(QSize(side - 6, side - 6));
    button->setFixedSize(side + 4, side);
    dates->addWidget(forms::captionLabel(QString::fromLatin1(caption), box, group), row, 0);
    dates->addWidget(box, row, 1);
    dates->addWidget(button, row, 2);
    ++row;
  }
  const auto quick = [group](const char* name, const char* caption) {
    QPushButton* button =
        forms::namedButton(QString::fromLatin1(name), QString::fromLatin1(caption), group);
    // Keeps a quick range from becoming the button that Enter presses in a dialog.
    button->setAutoDefault(false);
    return button;
  };
  QPushButton* thisWeek = quick("RenewThisWeek", "This &Week");
  QPushButton* lastWeek = quick("RenewLastWeek", "&Last Week");
  QPushButton* thisMonth = quick("RenewThisMonth", "This &Month");
  QPushButton* lastMonth = quick("RenewLastMonth", "Last Mo&nth");
  dates->addWidget(thisWeek, 0, 4);
  dates->addWidget(lastWeek, 1, 4);
  dates->addWidget(thisMonth, 0, 5);
  dates->addWidget(lastMonth, 1, 5);
  // Column 3 is an empty spacer that takes up the spare width, pushing the quick buttons to the
  // right.
  dates->setColumnMinimumWidth(3, 16);
  dates->setColumnStretch(3, 1);
  body()->addWidget(group);

  onClick(fromCalendar_, [this] { pickDate(from_); });
  onClick(toCalendar_, [this] { pickDate(to_); });
  onClick(thisWeek, [this] {
    const engine::Date monday = common::PREV_MONDAY(common::clock().today());
    // The report leaves out the upper date, so seven days are added, not six: Monday 6 May gives
    // an end of 13 May and Sunday 12 May is the last day covered.
    setRange(monday, monday.addDays(kWeekDays));
  });
  onClick(lastWeek, [this] {
    const engine::Date monday = common::LAST_MONDAY();
    setRange(monday, monday.addDays(kWeekDays));
  });
  // PREV_MONTH is the lower bound here and the upper bound of the last-month range below, so the
  // two meet without a gap or a shared day.
  onClick(thisMonth, [this] { setRange(common::PREV_MONTH(), common::NEXT_MONTH()); });
  onClick(lastMonth, [this] { setRange(common::LAST_MONTH(), common::PREV_MONTH()); });
}

void RenewalReportWindow::buildFilterControls() {
  comments_ = filterBox("COMMENTS", this);
  commentsOption_ = matchOption("COMMENTSOPTION", this);
  refno_ = filterBox("RefNo", this);
  refnoOption_ = matchOption("RefNoOption", this);
  auto* filters = new QGridLayout;
  filters->addWidget(forms::captionLabel(QStringLiteral("&Comments (on events)"), comments_, this),
                     0, 0);
  filters->addWidget(comments_, 0, 1);
  filters->addWidget(commentsOption_, 1, 1);
  filters->addWidget(forms::captionLabel(QStringLiteral("&Ref. No."), refno_, this), 2, 0);
  filters->addWidget(refno_, 2, 1);
  filters->addWidget(refnoOption_, 3, 1);
  filters->setColumnStretch(1, 1);
  body()->addLayout(filters);
}

// Plain F7 in a date box clicks the calendar button beside it, so keyboard and mouse take the same
// path. Returning true keeps the key from the box; other events go on to FormWindow.
bool RenewalReportWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == from_ || watched == to_)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F7 && key->modifiers() == Qt::NoModifier) {
      (watched == from_ ? fromCalendar_ : toCalendar_)->click();
      return true;
    }
  }
  return FormWindow::eventFilter(watched, event);
}

void RenewalReportWindow::pickDate(forms::DateBox* box) {
  const engine::Date picked = calendar::CALENDAR(state_, folder_, box->date(), this);
  // If the end of the program was requested while the calendar was open, the box keeps its date
  // and the focus is not moved.
  if (forms::endRequested()) return;
  box->setDate(picked);
  box->setFocus(Qt::OtherFocusReason);
}

void RenewalReportWindow::setRange(engine::Date from, engine::Date to) {
  from_->setDate(from);
  to_->setDate(to);
}

void RenewalReportWindow::extractAndPreview() {
  // The dereferences of date() below rely on this check; an invalid date ends the method before
  // anything is extracted.
  if (forms::refuseInvalidDate({from_, to_})) return;
  RenewalReportRequest request;
  request.tmpeventPath = state_.tempdir + QStringLiteral("TMPEVENT.DBF");
  request.from = *from_->date();
  request.to = *to_->date();
  request.commentsFilter = comments_->text().trimmed();
  request.commentsOption = optionCaption(*commentsOption_);
  request.refFilter = refno_->text().trimmed();
  request.refOption = optionCaption(*refnoOption_);
  // The filters carry the options as values, for matching; the request carries them as captions,
  // for the report's heading.
  const RenewalFilters filters{request.commentsFilter, commentsOption_->value(), request.refFilter,
                               refnoOption_->value()};
  setStatus(QStringLiteral("Extracting Data..."));
  // The lambda writes to a local by reference and rowCount is read right afterwards, so the work
  // must be over when this call returns. The date range is not passed to the extraction: rowCount
  // counts tests before the range is applied, which happens when the report picks its rows.
  forms::runStoppableWork([&](const forms::StopRequest& stop) {
    request.rowCount = extractLatestTests(state_.tempdir, *assets_, *events_, filters,
                                          [&stop] { return stop.requested(); });
  });
  if (request.rowCount > 0) {
    PRNALLASSET(state_, folder_, request, this);
  } else {
    forms::showMessage(QStringLiteral("Sorry No Assets Records found matching your criteria."),
                       QStringLiteral("No Data to Report On"));
  }
  // Clears the extraction text once the preview or the message has returned.
  setStatus(QString());
}

void PRNASSET(common::RunState& state, store::DataFolder& folder, QWidget* parent) {
  // The window is a local, so its tables are released when exec returns and the function ends.
  RenewalReportWindow window(state, folder, parent);
  window.exec();
}

}  // namespace voltrell::reports
