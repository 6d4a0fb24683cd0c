/*
 * Runs the main register: a grid over the appliance table, the current record's comments and test
 * summary beneath it, and buttons leading to the other windows. The table's current record is the
 * shared state: sorting, searching and the opened windows can move it, and redrawList brings the
 * grid, the panes and the buttons back in line. Those windows work on the same open tables, so the
 * appliance's number is put in state_ before one is opened and the order is set again afterwards.
 * When the program is ending as a window returns, the handlers stop at once.
 */
#include "register/windows/register_window.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/memo_text.h"
#include "common/run_state.h"
#include "forms/edit_box.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/navigator.h"
#include "forms/paged_grid.h"
#include "forms/paged_grid_model.h"
#include "forms/picture_button.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "register/asset_comments.h"
#include "register/asset_deletion.h"
#include "register/asset_events.h"
#include "register/asset_find.h"
#include "register/test_copy.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {
namespace {

// Limits the length of the search text and also sets the width of its box.
constexpr int kFindWidth = 30;
constexpr int kSummaryColumns = 42;

// The list's columns; the first three are the orders' headers.
std::vector<forms::GridColumn> registerColumns() {
  namespace f = store::fields;
  // The positions matter: headerOf relies on reference, serial number and description being
  // columns 0, 1 and 2, and the constructor picks the wide columns by index. Moving a column means
  // changing both.
  return {{QStringLiteral("Reg. Ref No."), QString::fromLatin1(f::REFNO), true, {}},
          {QStringLiteral("Serial No."), QString::fromLatin1(f::SERIALNO), true, {}},
          {QStringLiteral("Description"), QString::fromLatin1(f::DESCRIP), true, {}},
          {QStringLiteral("Maker"), QString::fromLatin1(f::MANUFACT), false, {}},
          {QStringLiteral("Date Purchased"), QString::fromLatin1(f::ACQUIRED), false, {}},
          {QStringLiteral("Date Scrapped"), QString::fromLatin1(f::SCRAPPED), false, {}},
          {QStringLiteral("Supplier"), QString::fromLatin1(f::SUPPLIER), false, {}}};
}

int headerOf(RegisterOrder order) {
  switch (order) {
    case RegisterOrder::Reference:
      return 0;
    case RegisterOrder::SerialNumber:
      return 1;
    case RegisterOrder::Description:
      return 2;
  }
  // Reached only by a value outside the enumeration, which is treated like the description order.
  return 2;
}

}  // namespace

RegisterWindow::RegisterWindow(common::RunState& state, store::DataFolder& folder,
                               const forms::Navigator& windows, QWidget* parent)
    : FormWindow(QStringLiteral("ASSETS"), QStringLiteral("Main Appliance Register"), parent),
      state_(state),
      folder_(folder),
      windows_(windows),
      assets_(folder.open(store::POPASSET)),
      events_(folder.open(store::POPEVENT)) {
  // The table is sorted and placed on its first record before the model is built on it. The panes
  // and the button states stay unfilled here; showEvent fills them once all the widgets exist.
  assets_->setOrder(tagOf(order_));
  assets_->goTop();

  grid_ = new forms::PagedGrid(QStringLiteral("Grid1"), this);
  model_ = new forms::PagedGridModel(*assets_, registerColumns(), this);
  grid_->setGridModel(model_);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->setMinimumHeight(grid_->verticalHeader()->defaultSectionSize() * 12);
  // Wide enough for the header (in bold) and most of the field's text.
  QFont bold = grid_->font();
  bold.setBold(true);
  for (int column = 0; column < model_->columnCount(); ++column) {
    // Serial number, description, maker and supplier get the width of 22 zeros, the other columns
    // 10. A wider bold header wins, and 16 pixels are added: with ten zeros at 70 pixels and a
    // header of 90, the column becomes 106.
    const int chars = column == 1 || column == 2 || column == 3 || column == 6 ? 22 : 10;
    const int header = QFontMetrics(bold).horizontalAdvance(
        model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    grid_->setColumnWidth(
        column,
        std::max(header, grid_->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0')))) +
            16);
  }
  grid_->installEventFilter(this);
  connect(grid_, &forms::PagedGrid::currentRecordChanged, this, [this] { showCurrentAppliance(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    forms::guardAs(QStringLiteral("ASSETS.Grid1.Header.Click"), [this, column] { sortBy(column); });
  });
  body()->addLayout(forms::gridBesidePageBar(grid_), 1);

  comments_ = new forms::EditBox(QStringLiteral("COMMENTS"), {}, this);
  comments_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  comments_->installEventFilter(this);
  listEvents_ = new QPlainTextEdit(this);
  listEvents_->setObjectName(QStringLiteral("ListEvents"));
  listEvents_->setReadOnly(true);
  listEvents_->setLineWrapMode(QPlainTextEdit::NoWrap);
  listEvents_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  listEvents_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Room for 44 characters of the fixed-width font (42 for the summary and 2 spare), plus the
  // scroll bar and 8 pixels. Lines are not wrapped, so a narrower box would make the summary
  // scroll sideways.
  listEvents_->setMinimumWidth(
      listEvents_->fontMetrics().horizontalAdvance(QString(kSummaryColumns + 2, QLatin1Char('0'))) +
      listEvents_->verticalScrollBar()->sizeHint().width() + 8);
  auto* notes = new QVBoxLayout;
  auto* commentsLabel = forms::captionLabel(QStringLiteral("Comments / Notes:"), comments_, this);
  commentsLabel->setObjectName(QStringLiteral("CommentsLabel"));
  notes->addWidget(commentsLabel);
  notes->addWidget(comments_);
  auto* details = new QHBoxLayout;
  details->addLayout(notes, 1);
  details->addWidget(listEvents_);
  body()->addLayout(details);

  findAsset_ =
      new forms::TextBox(QStringLiteral("FindAsset"),
                         {.upperCase = true, .selectOnEntry = true, .maxLength = kFindWidth}, this);
  // Half the width of 30 capital Ws, that is 15 of them; W is among the widest letters, so
  // ordinary text of the full length needs far less than 30.
  findAsset_->setMinimumWidth(
      findAsset_->fontMetrics().horizontalAdvance(QString(kFindWidth, QLatin1Char('W'))) / 2);
  // textEdited is sent for the user's typing but not for text set by the program, so filling the
  // box from code starts no search.
  connect(findAsset_, &QLineEdit::textEdited, this, [this] {
    forms::guardAs(QStringLiteral("ASSETS.FindAsset.InteractiveChange"), [this] { find(); });
  });
  // Has to follow the creation of findAsset_, which is laid out in the button row.
  buildButtons();
  resize(980, 640);
}

RegisterWindow::~RegisterWindow() = default;

void RegisterWindow::buildButtons() {
  addAsset_ = forms::namedButton(QStringLiteral("AddAsset"),
                                 QStringLiteral("&Add Appliance / Test Results"), this);
  editAsset_ = forms::namedButton(QStringLiteral("EditAsset"), QStringLiteral("&Edit"), this);
  delete_ = forms::namedButton(QStringLiteral("Delete"), QStringLiteral("&Delete"), this);
  eventsButton_ =
      forms::namedButton(QStringLiteral("Events"), QStringLiteral("Re&view Test Events..."), this);
  printBtn_ = new forms::PictureButton(QStringLiteral("PrintBtn"), forms::Picture::Preview, this);
  QPushButton* quit = addCloseButton(QStringLiteral("Quit"));

  auto* findLabel = forms::captionLabel(QStringLiteral("&Find"), findAsset_, this);
  findLabel->setObjectName(QStringLiteral("FindLabel"));
  auto* row = new QHBoxLayout;
  row->addWidget(findLabel);
  row->addWidget(findAsset_);
  row->addSpacing(12);
  for (QPushButton* button : {addAsset_, editAsset_, delete_, eventsButton_})
    row->addWidget(button);
  row->addStretch(1);
  row->addWidget(printBtn_);
  row->addWidget(quit);
  body()->addLayout(row);

  onClick(addAsset_, [this] { add(); });
  onClick(editAsset_, [this] { edit(); });
  onClick(delete_, [this] { remove(); });
  onClick(eventsButton_, [this] { reviewTests(); });
  onClick(printBtn_, [this] { preview(); });
}

// The first filling waits until the window is shown, because redrawList also moves the focus to
// the grid. It is repeated if the window is shown again.
void RegisterWindow::showEvent(QShowEvent* event) {
  FormWindow::showEvent(event);
  forms::guardAs(QStringLiteral("ASSETS.Init"), [this] {
    setHeaders();
    redrawList();
  });
}

// The filter only reacts to the two focus changes; whether the event goes on to its widget is left
// to the base class in either case.
bool RegisterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::FocusIn) {
    forms::guardAs(QStringLiteral("ASSETS.Grid1.GotFocus"), [this] { showCurrentAppliance(); });
  } else if (watched == comments_ && event->type() == QEvent::FocusOut) {
    forms::guardAs(QStringLiteral("ASSETS.COMMENTS.LostFocus"),
                   [this] { saveCommentsOnLeaving(); });
  }
  return FormWindow::eventFilter(watched, event);
}

// At either end of the table there is no appliance, so ten blanks stand in for the number. The
// callers can pass the result on without a test of their own, and add() or edit() then leaves a
// blank number in state_.
std::string RegisterWindow::currentCode() const {
  if (assets_->eof() || assets_->bof()) return std::string(10, ' ');
  return assets_->text(store::fields::CODE);
}

// Besides filling the panes, this records what saveCommentsOnLeaving needs later: the stored text,
// the record number and whether there was an appliance at all. Clearing the modified mark after
// setPlainText makes sure that only the user's typing counts as a change.
void RegisterWindow::showCurrentAppliance() {
  const bool onAppliance = !assets_->eof() && !assets_->bof();
  commentsShownFrom_ = storedComments(*assets_);
  commentsShowing_ = onAppliance;
  commentsRecno_ = assets_->recno();
  comments_->setPlainText(common::UNCODETEXT(commentsShownFrom_));
  comments_->document()->setModified(false);
  listEvents_->setPlainText(onAppliance ? GETASSETEVENTS(*events_, currentCode()) : QString());
  enableButtons();
}

// The comments go to the appliance the box was showing, even when an access key acted on the
// list before the box lost the focus; an appliance deleted meanwhile takes nothing.
void RegisterWindow::saveCommentsOnLeaving() {
  if (!commentsShowing_) return;
  // The list may already stand on another record. Its place is noted, the table goes to the record
  // the box was filled from, and restore() brings it back, so that saving does not move the user's
  // selection.
  const TablePlace place(*assets_);
  assets_->go(commentsRecno_);
  if (!assets_->deleted()) {
    saveComments(*assets_, comments_->toPlainText(), commentsShownFrom_,
                 comments_->document()->isModified());
    // The stored text is read again to become the starting point of the next save; otherwise a
    // second edit in the same visit would be handed over with the older text beside it.
    commentsShownFrom_ = storedComments(*assets_);
  }
  place.restore();
  comments_->document()->setModified(false);
}

void RegisterWindow::sortBy(int column) {
  // Looks for the order whose header was clicked. Columns 3 to 6 belong to no order, so a click
  // there changes nothing.
  for (const RegisterOrder order :
       {RegisterOrder::Reference, RegisterOrder::SerialNumber, RegisterOrder::Description}) {
    if (headerOf(order) == column) {
      setOrder(order);
      redrawList();
      return;
    }
  }
}

// Keeps order_, the table's active tag and the highlighted header in step. Changing the tag
// directly would leave the other two behind, so go through here, except for a brief switch such as
// the one in add().
void RegisterWindow::setOrder(RegisterOrder order) {
  order_ = order;
  setOrderKeepingRecord(*assets_, tagOf(order));
  setHeaders();
}

void RegisterWindow::setHeaders() { model_->setHighlightedColumn(headerOf(order_)); }

void RegisterWindow::find() {
  findAsset(*assets_, order_, findAsset_->text());
  redrawList();
}

void RegisterWindow::add() {
  state_.assetno = QString::fromStdString(currentCode());
  const RegisterOrder order = order_;
  // The place is noted before the add window can move the table, so that leaving it without saving
  // puts the user back on the same appliance.
  const TablePlace before(*assets_);
  const QString saved = windows_.addAsset(
      state_, folder_, forms::RegisterTables{*assets_, *events_, [this] { redrawList(); }}, this);
  if (forms::endRequested()) return;
  state_.assetno = saved;
  if (saved.trimmed().isEmpty()) {
    before.restore();
  } else {
    // The saved number is looked up under POPASS1, whatever order the list is in. setOrder below
    // then returns to the user's order and keeps the record found, so a new appliance ends up
    // selected in its sorted position.
    assets_->setOrder(store::POPASS1);
    assets_->seek(store::tableBytes(*assets_, saved));
  }
  setOrder(order);
  redrawList();
}

void RegisterWindow::edit() {
  state_.assetno = QString::fromStdString(currentCode());
  windows_.editAsset(state_, folder_, forms::RegisterTables{*assets_, *events_}, this);
  if (forms::endRequested()) return;
  // The edit window may have changed a value the list is sorted by, so the order is set again,
  // keeping the record, before the list is drawn.
  setOrder(order_);
  redrawList();
}

void RegisterWindow::remove() {
  if (forms::showMessage(QStringLiteral("Are You Sure"), QStringLiteral("Delete Appliance"),
                         forms::MessageIcon::Exclamation,
                         forms::MessageButtons::YesNo) != forms::MessageAnswer::Yes) {
    return;
  }
  // The deletion can still be refused after the user has said Yes, namely when tests exist. With
  // no current appliance it ends without a message. The list is redrawn after all three outcomes.
  switch (deleteCurrentAsset(*assets_, *events_)) {
    case DeleteOutcome::Deleted:
      forms::showMessage(QStringLiteral("Appliance Deleted"), QStringLiteral("Done"));
      break;
    case DeleteOutcome::TestsExist:
      forms::showMessage(QStringLiteral("Test Events exist, unable to delete Appliance"),
                         QStringLiteral("Events Exist"));
      break;
    case DeleteOutcome::NothingCurrent:
      break;
  }
  redrawList();
}

void RegisterWindow::reviewTests() {
  const std::string code = currentCode();
  state_.assetno = QString::fromStdString(code);
  // The working copy must exist before the test window opens, since that window is given only the
  // folder and the main tables.
  makeTestCopy(state_.tempdir, *events_, code, TestCopyUse::TestList);
  windows_.testEvents(state_, folder_, forms::RegisterTables{*assets_, *events_}, this);
  if (forms::endRequested()) return;
  if (!assets_->eof() && !assets_->bof()) {
    // The appliance carries the reference of its latest test, which may have changed in the
    // window. At either end of the table there is no record to write to, hence the test above.
    assets_->replace(store::fields::REFNO, engine::Value(latestTestRefno(*events_, code)));
  }
  setOrder(order_);
  redrawList();
}

void RegisterWindow::preview() {
  const std::string code = currentCode();
  state_.assetno = QString::fromStdString(code);
  // As in reviewTests, the copy is made before the window opens, here for the preview's use.
  makeTestCopy(state_.tempdir, *events_, code, TestCopyUse::Preview);
  windows_.assetPreview(state_, folder_, forms::RegisterTables{*assets_, *events_}, this);
  if (forms::endRequested()) return;
  setOrder(order_);
}

void RegisterWindow::redrawList() {
  grid_->refresh();
  grid_->setFocus(Qt::OtherFocusReason);
  // Needed although gaining the focus also fills the panes: a grid that already has the focus gets
  // no FocusIn event from setFocus, and the panes would keep the previous appliance.
  showCurrentAppliance();
}

void RegisterWindow::enableButtons() {
  const bool onAppliance = !assets_->eof() && !assets_->bof();
  // Adding has to work on an empty register, so it depends only on the navigator having a window
  // for it, as editing does. Deleting needs an appliance but no window; reviewing and previewing
  // need both.
  addAsset_->setEnabled(static_cast<bool>(windows_.addAsset));
  editAsset_->setEnabled(static_cast<bool>(windows_.editAsset));
  delete_->setEnabled(onAppliance);
  eventsButton_->setEnabled(onAppliance && static_cast<bool>(windows_.testEvents));
  printBtn_->setEnabled(onAppliance && static_cast<bool>(windows_.assetPreview));
}

void ASSETS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
            QWidget* parent) {
  RegisterWindow window(state, folder, windows, parent);
  window.exec();
}

}  // namespace voltrell::registers
