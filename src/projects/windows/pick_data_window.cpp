/*
 * Lets the user pick one of the databases this workstation lists, and edit the list itself; the
 * picked folder is left in state.datalocation. The list's current entry links the parts:
 * showEntry() copies it into the text boxes, and select() takes its values from those boxes.
 * editing_ divides the window into browsing and editing, and setEditMode() switches the controls
 * between the two. PICKDATA() opens the list and runs the window; if the list cannot be opened, or
 * the end of the program was requested meanwhile, it clears datalocation and requests the end.
 */
#include "projects/windows/pick_data_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "common/fileerr.h"
#include "common/path_helpers.h"
#include "common/run_state.h"
#include "common/text_match.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/paged_grid.h"
#include "forms/paged_grid_model.h"
#include "forms/picture_button.h"
#include "forms/services/choosers.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "projects/databases/database_list.h"
#include "projects/databases/list_entries.h"
#include "projects/windows/find_data_window.h"
#include "projects/windows/readable_text.h"

namespace voltrell::projects {

using forms::namedButton;

PickDataWindow::PickDataWindow(common::RunState& state, DatabaseList& list, QWidget* parent)
    : FormWindow(QStringLiteral("PICKDATA"), QStringLiteral("Pick Database"), parent),
      state_(state),
      list_(list) {
  buildHeading();

  auto* middle = new QHBoxLayout;
  grid_ = new forms::PagedGrid(QStringLiteral("Grid1"), this);
  model_ = new forms::PagedGridModel(
      list_.table(),
      {{QStringLiteral("Description"), QString::fromLatin1(fields::DESC), false, {}}}, this);
  grid_->setGridModel(model_);
  grid_->showScrollBarsAsNeeded();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setMinimumSize(440, 260);
  middle->addLayout(forms::gridBesidePageBar(grid_), 1);
  body()->addLayout(middle, 1);
  buildDetails();
  buildButtons();
  // Filled only now because buildButtons() has to create the buttons first. The list below sets
  // their order on screen, while Quit stands apart at the bottom.
  auto* column = new QVBoxLayout;
  for (QPushButton* button : {add_, edit_, delete_, find_, select_, save_, abort_}) {
    column->addWidget(button);
  }
  column->addStretch();
  column->addWidget(quit_, 0, Qt::AlignRight);
  middle->addLayout(column);

  connect(grid_, &forms::PagedGrid::currentRecordChanged, this, [this] { showEntry(); });
  // A double click acts as the Select button and obeys the same conditions, so it does nothing
  // during editing or on an entry without a path.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
    forms::guardAs(QStringLiteral("PICKDATA.Grid1.DblClick"), [this] {
      if (!editing_ && select_->isEnabled()) select();
    });
  });

  // select() stores the padded description in lastproject; here the entry that begins with it
  // becomes current again, and the grid is moved to it.
  if (list_.seekLeading(state_.lastproject)) {
    grid_->showCurrentRecord();
  }
  // Must precede refreshView(): this enables the grid, and a disabled widget cannot take the focus
  // that refreshView() gives it. save() and abandon() keep the same order.
  setEditMode(false);
  refreshView();
  resize(760, 560);
}

void PickDataWindow::buildHeading() {
  auto* top = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  QLabel* name = forms::headingLabel(QStringLiteral("SystemName"), state_.systemname,
                                     {.scale = 2.6, .italic = true}, this);
  QLabel* heading = forms::headingLabel(QStringLiteral("Heading"),
                                        QStringLiteral("Voltrells Available from This Workstation"),
                                        {.scale = 1.2}, this);
  titles->addWidget(name);
  titles->addWidget(heading);
  top->addLayout(titles);
  top->addStretch();

  auto* versionLabel = new QLabel(QStringLiteral("Version"), this);
  versionLabel->setObjectName(QStringLiteral("VersionLabel"));
  version_ = new QLabel(this);
  version_->setObjectName(QStringLiteral("Version"));
  version_->setTextFormat(Qt::PlainText);
  top->addWidget(versionLabel, 0, Qt::AlignTop);
  top->addWidget(version_, 0, Qt::AlignTop);
  body()->addLayout(top);
}

void PickDataWindow::buildDetails() {
  auto* details = new QGridLayout;
  desc_ =
      new forms::TextBox(QStringLiteral("Desc"),
                         {.upperCase = true, .selectOnEntry = true, .maxLength = kDescWidth}, this);
  dataPath_ = new forms::TextBox(QStringLiteral("DataPath"),
                                 {.selectOnEntry = true, .maxLength = kPathWidth}, this);
  keepTextReadableWhenDisabled(desc_);
  keepTextReadableWhenDisabled(dataPath_);
  getDataPath_ = forms::chooserButton(QStringLiteral("GetDataPath"), this);
  QLabel* descLabel = forms::captionLabel(QStringLiteral("Description"), desc_, this);
  QLabel* pathLabel = forms::captionLabel(QStringLiteral("Data Path"), dataPath_, this);
  descLabel->setObjectName(QStringLiteral("DescLabel"));
  pathLabel->setObjectName(QStringLiteral("DataPathLabel"));
  details->addWidget(descLabel, 0, 0);
  details->addWidget(desc_, 0, 1);
  details->addWidget(pathLabel, 1, 0);
  details->addWidget(dataPath_, 1, 1);
  details->addWidget(getDataPath_, 1, 2);
  details->setColumnStretch(1, 1);
  body()->addLayout(details);
  // Tidies the path when the user leaves the box or presses Return; save() repeats it for the
  // cases where neither happened.
  connect(dataPath_, &QLineEdit::editingFinished, this, [this] { closeDataPath(); });
  onClick(getDataPath_, [this] { chooseFolder(); });
}

void PickDataWindow::buildButtons() {
  add_ = namedButton(QStringLiteral("Add"), QStringLiteral("&Add"), this);
  edit_ = namedButton(QStringLiteral("Edit"), QStringLiteral("&Edit"), this);
  save_ = namedButton(QStringLiteral("Save"), QStringLiteral("&Save"), this);
  abort_ = namedButton(QStringLiteral("Abort"), QStringLiteral("&Abandon Changes"), this);
  delete_ = namedButton(QStringLiteral("Delete"), QStringLiteral("&Delete"), this);
  select_ = namedButton(QStringLiteral("Select"), QStringLiteral("&Select Database"), this);
  find_ = namedButton(QStringLiteral("Find"), QStringLiteral("&Find"), this);
  quit_ = addCloseButton(QStringLiteral("Quit"), [this] { quit(); });
  onClick(add_, [this] { add(); });
  onClick(edit_, [this] { edit(); });
  onClick(save_, [this] { save(); });
  onClick(abort_, [this] { abandon(); });
  onClick(delete_, [this] { deleteEntry(); });
  onClick(select_, [this] { select(); });
  onClick(find_, [this] { find(); });
}

void PickDataWindow::refreshView() {
  // Trimming removes the joining blank when one part is empty: version "7" with an empty subver
  // gives "7", not "7 ". The name of the operating system follows on a second line.
  version_->setText((state_.version + QLatin1Char(' ') + state_.subver).trimmed() +
                    QLatin1Char('\n') + QSysInfo::prettyProductName());
  grid_->refresh();
  // Without a current entry the view would make its first row current on gaining the focus.
  if (!list_.atEntry()) grid_->setCurrentIndex({});
  // The boxes are refilled directly, without relying on the grid to report a change of record.
  showEntry();
  grid_->setFocus();
}

void PickDataWindow::showEntry() {
  desc_->setText(list_.desc());
  dataPath_->setText(list_.path());
  // During editing the browse buttons stay as setEditMode() left them.
  if (!editing_) enableBrowseButtons();
}

// Add and Find need no current entry, Edit and Delete need one, and Select also needs a path. An
// entry with an empty path can thus be edited or deleted, but not selected. In edit mode all five
// are disabled.
void PickDataWindow::enableBrowseButtons() {
  const bool entry = list_.atEntry();
  for (QPushButton* button : {add_, find_}) button->setEnabled(!editing_);
  for (QPushButton* button : {edit_, delete_}) button->setEnabled(!editing_ && entry);
  select_->setEnabled(!editing_ && entry && !list_.path().isEmpty());
}

void PickDataWindow::setEditMode(bool editing) {
  // Set first, because enableBrowseButtons() reads it. Disabling the grid below keeps the user
  // from moving to another entry while this one is being edited.
  editing_ = editing;
  enableBrowseButtons();
  grid_->setEnabled(!editing);
  desc_->setEnabled(editing);
  dataPath_->setEnabled(editing);
  for (QPushButton* button : {save_, getDataPath_, abort_}) button->setVisible(editing);
}

void PickDataWindow::closeDataPath() {
  const QString closed = common::closedDataPath(dataPath_->text());
  // Written back only if it differs, since setText() also moves the cursor and clears the
  // selection and the undo history.
  if (closed != dataPath_->text()) dataPath_->setText(closed);
}

void PickDataWindow::add() {
  // Without a base folder no new database can be made in it: the list is shown as it is.
  lastAdd_ =
      state_.base_path.isEmpty() ? NewDatabaseOutcome::EntryAppended : NEWPROJ(state_, list_, this);
  // The program may have been asked to end while the nested window was open; the view is then left
  // alone.
  if (forms::endRequested()) return;
  if (lastAdd_ == NewDatabaseOutcome::ManualEntry) {
    // A placeholder entry already in the list is used again, so repeated Adds do not pile up
    // unfinished entries. Its path is empty, and edit() then opens it for the user to complete.
    if (!list_.seekLeading(kPlaceholder)) list_.append(kPlaceholder, QString());
    grid_->refresh();
    showEntry();
    edit();
    return;
  }
  refreshView();
}

void PickDataWindow::edit() {
  // Remembers the record being edited: save() writes to this number and abandon() returns to it,
  // so it must be taken before anything can move the list.
  editedRecno_ = list_.recno();
  setEditMode(true);
  desc_->setFocus();
}

void PickDataWindow::save() {
  // Save can be triggered by its shortcut while the cursor is still in the path box, so the path
  // is tidied here before it is stored.
  closeDataPath();
  // A refusal shows its message, puts the focus on the input at fault and stays in edit mode with
  // the typed text intact. Only Saved returns to browsing.
  switch (saveEditedEntry(list_, editedRecno_, desc_->text(), dataPath_->text())) {
    case EditedEntryOutcome::PlaceholderDescription:
      forms::showMessage(
          QStringLiteral("You must change the description to something more meaningful!"),
          QStringLiteral("Error"));
      desc_->setFocus();
      return;
    case EditedEntryOutcome::FloppyPath: {
      const QString twoBreaks = state_.crlf + state_.crlf;
      forms::showMessage(
          state_.systemname +
              QStringLiteral(
                  " will not allow a Database to be created on either an A: or B: drive") +
              twoBreaks +
              QStringLiteral("This is because it will be too slow, and very limited in size") +
              twoBreaks + QStringLiteral("Select another location and retry"),
          QStringLiteral("Problem"));
      dataPath_->setFocus();
      return;
    }
    case EditedEntryOutcome::DescriptionHeld:
      forms::showMessage(QStringLiteral("Sorry a Database with this description Already Exists"),
                         QStringLiteral("Error"));
      desc_->setFocus();
      return;
    case EditedEntryOutcome::Saved:
      setEditMode(false);
      refreshView();
      return;
  }
}

void PickDataWindow::abandon() {
  // Abandoning is refused while the description box still starts with the placeholder, the text
  // add() gives to an entry that is to be completed by hand.
  if (desc_->text().startsWith(kPlaceholder)) {
    forms::showMessage(
        QStringLiteral("You must change the project description to something more meaningful."),
        QStringLiteral("Error"));
    desc_->setFocus();
    return;
  }
  // The typed changes live only in the text boxes until save(), so going back to the record and
  // refreshing the view brings the stored text back.
  list_.goTo(editedRecno_);
  setEditMode(false);
  refreshView();
}

void PickDataWindow::deleteEntry() {
  if (forms::showMessage(QStringLiteral("Are You Sure"), QStringLiteral("Delete DataLocation"),
                         forms::MessageIcon::Exclamation,
                         forms::MessageButtons::YesNo) == forms::MessageAnswer::Yes) {
    list_.deleteCurrent();
  }
  // Runs after a No as well, where it shows the same entry again and returns the focus to the
  // grid.
  refreshView();
}

void PickDataWindow::select() {
  state_.datalocation = common::withoutTrailingBlanks(dataPath_->text()).toString();
  // Pads the title with blanks, or cuts it, to exactly kDescWidth characters. If the width were 8,
  // "DEMO" would get four blanks. lastproject takes the same padded form, which the constructor
  // searches for.
  state_.projtitle = desc_->text().leftJustified(kDescWidth, QLatin1Char(' '), true);
  state_.lastproject = state_.projtitle;
  const QString folder = state_.datalocation;
  // A missing folder is created together with its missing parents. Success is judged by looking
  // for the folder again, not by a result from mkpath(), so the window closes only if the folder
  // is really there.
  if (!QFileInfo(folder).isDir()) common::FILEERR([&] { QDir().mkpath(folder); });
  if (QFileInfo(folder).isDir()) {
    closeWindow(QDialog::Accepted);
    return;
  }
  forms::showMessage(QStringLiteral("System Problem - Unable to Access/Create Folder"),
                     QStringLiteral("Error"));
}

void PickDataWindow::find() {
  // The result is not needed: a match has already made its entry current in the list, and
  // refreshView() shows whichever entry is current.
  FINDDATA(list_, this);
  if (forms::endRequested()) return;
  refreshView();
}

void PickDataWindow::chooseFolder() {
  const QString shown = common::withoutTrailingBlanks(dataPath_->text()).toString();
  forms::FolderRequest request{QStringLiteral("Data Path"), QString()};
  if (!shown.isEmpty() && common::isDriveReady(common::MYVOLNAME(shown)))
    request.startFolder = shown;
  const std::optional<QString> chosen = forms::choosers().chooseFolder(request);
  if (!chosen) return;
  // A path the list cannot store is refused before it reaches the box, so the earlier path stays
  // and editing goes on.
  if (!list_.canStorePath(*chosen)) {
    forms::showInputNotice(dataPath_,
                           QStringLiteral("The database list cannot hold this path: ") + *chosen);
    return;
  }
  dataPath_->setText(*chosen);
}

void PickDataWindow::quit() {
  if (forms::showMessage(QStringLiteral("Exit ") + state_.systemname, QStringLiteral("Leave Now"),
                         forms::MessageIcon::Exclamation,
                         forms::MessageButtons::YesNo) != forms::MessageAnswer::Yes) {
    return;
  }
  // Cleared only after the user has confirmed, so that no folder from an earlier selection counts
  // as picked.
  state_.datalocation.clear();
  closeWindow();
}

void PICKDATA(common::RunState& state, QWidget* parent) {
  ListFailure failure = ListFailure::None;
  bool shown = false;
  forms::guardAs(QStringLiteral("PICKDATA.Init"), [&] {
    const std::unique_ptr<DatabaseList> list =
        DatabaseList::open(state.doclocation, state.dtafile, failure);
    if (!list) return;
    PickDataWindow window(state, *list, parent);
    // Set once the window has been built. If opening or building stops earlier, `shown` stays
    // false and the code below goes on to end the program.
    shown = true;
    window.exec();
  });
  // The ordinary way out, for a selection as well as for Quit. If the end was requested while the
  // window was open, `failure` is still None, so no message appears before the final two lines.
  if (shown && !forms::endRequested()) return;
  if (failure == ListFailure::LocationMissing) {
    const QString title =
        QStringLiteral("Folder : ") + state.doclocation + QStringLiteral(" Does not exist.");
    forms::showMessage(
        state.docdefault
            ? QStringLiteral(
                  "Unable to use the default location for creating list of Query Registers.") +
                  state.crlf +
                  QStringLiteral(
                      "Try specifying one on the command line e.g. -PS:\\APPS\\TILBERRY\\")
            : QStringLiteral(
                  "Unable to use the location specified as a parameter on the command line") +
                  state.crlf + QStringLiteral("for creating list of Query Registers."),
        title);
  } else if (failure == ListFailure::Locked) {
    forms::showMessage(QStringLiteral("Unable to Access the list of Query Registers.") +
                           state.crlf + QStringLiteral("It seems to be locked!"),
                       QStringLiteral("File: ") + state.doclocation + state.dtafile +
                           QStringLiteral(".dbc is Not Available."));
  }
  // Reached when no window was shown or the end was already requested. The folder is cleared
  // first, so nothing counts as picked while the program ends.
  state.datalocation.clear();
  forms::requestEnd();
}

}  // namespace voltrell::projects
