/*
 * Builds a two-page form for the settings of one project, fills it from the header and the
 * parameter table, and writes it back on request. The constructor finds the header and loads the
 * settings, then builds the pages before it sets any values, because the page builders create the
 * controls. showDay() keeps the colour, wording and count of the days in step with the toggle
 * buttons. The logo takes a separate path: changeLogo() writes the picture to the header and
 * showLogo() reads it back, so it is not among the values that save() collects.
 */
#include "projects/windows/project_settings_window.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/run_state.h"
#include "common/text_match.h"
#include "engine/codepage.h"
#include "forms/choice_inputs.h"
#include "forms/focus_colour.h"
#include "forms/logo_image.h"
#include "forms/page_frame.h"
#include "forms/services/choosers.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "projects/project/project_header.h"
#include "projects/project/project_number.h"
#include "projects/project/project_settings.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

// The position is the day's index in days_, dayLabels_ and the `working` flags of the settings,
// with Sunday at 0. Reordering the captions would put them on other days' flags. They also serve
// as the object names of the buttons.
constexpr std::array<const char*, 7> kDayCaptions{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr QSize kLogoArea{260, 130};

}  // namespace

ProjectSettingsWindow::ProjectSettingsWindow(common::RunState& state, store::DataFolder& folder,
                                             const QString& projectNumber, QWidget* parent)
    : FormWindow(QStringLiteral("EDITPROJ"), QStringLiteral("Edit Database Details"), parent),
      state_(state),
      folder_(folder),
      number_(projectNumber),
      poppj_(folder.open(store::POPPJ)) {
  // The header must be current before the settings are loaded; showLogo() later reads the picture
  // from the same table without searching again.
  goToHeader(*poppj_, number_);
  const ProjectSettings settings = loadProjectSettings(state_, *poppj_, folder_.parameterTable());

  QLabel* heading = forms::headingLabel(
      QStringLiteral("Heading"), QStringLiteral("Edit Database Details"), {.scale = 1.5}, this);
  heading->setAlignment(Qt::AlignCenter);

  QLineEdit* number = forms::readOnlyValue(QStringLiteral("ProjectNo"), this);
  number->setText(number_);
  number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('W'))));
  title_ = new forms::TextBox(
      QStringLiteral("ProjTitle"),
      {.maxLength = kProjectTitleWidth, .codePage = engine::codePageOfMark(poppj_->codePageMark())},
      this);
  // Trailing padding is dropped because it would count towards the maximum length and leave the
  // user less room to type.
  title_->setText(common::withoutTrailingBlanks(settings.title).toString());
  title_->setMinimumWidth(title_->fontMetrics().horizontalAdvance(QString(48, QLatin1Char('W'))));
  auto* fields = new QGridLayout;
  fields->addWidget(forms::captionLabel(QStringLiteral("Database"), number, this), 0, 0);
  fields->addWidget(number, 0, 1, Qt::AlignLeft);
  fields->addWidget(forms::captionLabel(QStringLiteral("Title"), title_, this), 1, 0);
  fields->addWidget(title_, 1, 1);
  fields->setColumnStretch(1, 1);

  auto* pages = new forms::PageFrame(QStringLiteral("PageFrame1"), this);
  pages->addTab(logoAndDaysPage(), QStringLiteral("&Logo && Working Days"));
  pages->addTab(labelsAndDatesPage(), QStringLiteral("La&bels && Dates"));

  // showDay() is called directly because setChecked() emits toggled() only on a change: a day that
  // is not a working day starts unchecked, stays so and emits nothing, which would leave its label
  // empty. With Monday to Friday set, the count climbs to 5 during the loop.
  for (std::size_t day = 0; day < days_.size(); ++day) {
    days_[day]->setChecked(settings.working[day]);
    showDay(day);
  }
  backupWarning_->setChecked(settings.backupWarning);
  autoIds_->setChecked(settings.autoIds);
  // The group's values follow its captions and start at 1: European is 1 and US is 2. save() tests
  // for the same 2.
  dateFormat_->setValue(settings.americanDates ? 2 : 1);
  showLogo();

  QPushButton* saveButton =
      forms::namedButton(QStringLiteral("Save"), QStringLiteral("&Save Database Details"), this);
  body()->addWidget(heading);
  body()->addSpacing(8);
  body()->addLayout(fields);
  body()->addSpacing(8);
  body()->addWidget(pages);
  body()->addSpacing(8);
  body()->addLayout(forms::actionRow({saveButton}, addCloseButton(QStringLiteral("Quit"))));
  onClick(saveButton, [this] { save(); });
  title_->setFocus();
}

// Creates the controls without values; the constructor sets the day states and the logo once both
// pages exist.
QWidget* ProjectSettingsWindow::logoAndDaysPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("LogoPage"));
  logo_ = new QLabel(page);
  logo_->setObjectName(QStringLiteral("Logo"));
  logo_->setFixedSize(kLogoArea);
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setFrameShape(QFrame::StyledPanel);
  QPushButton* change =
      forms::namedButton(QStringLiteral("changeLogo"), QStringLiteral("Change Report L&ogo"), page);
  change->setAutoDefault(false);
  onClick(change, [this] { changeLogo(); });
  auto* logoColumn = new QVBoxLayout;
  logoColumn->addWidget(logo_);
  logoColumn->addWidget(change, 0, Qt::AlignLeft);
  logoColumn->addStretch(1);

  noDays_ = forms::readOnlyValue(QStringLiteral("NoDays"), page);
  noDays_->setMaximumWidth(noDays_->fontMetrics().horizontalAdvance(QStringLiteral("WWW")));
  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel(QStringLiteral("Normal Working Days :"), page));
  count->addWidget(noDays_);
  count->addStretch(1);
  auto* dayGrid = new QGridLayout;
  for (std::size_t day = 0; day < days_.size(); ++day) {
    const QString caption = QString::fromLatin1(kDayCaptions[day]);
    days_[day] = new forms::ToggleButton(caption, caption, page);
    days_[day]->setAutoDefault(false);
    dayLabels_[day] = new QLabel(page);
    dayLabels_[day]->setObjectName(caption + QStringLiteral("Label"));
    dayLabels_[day]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int column = static_cast<int>(day);
    dayGrid->addWidget(days_[day], 0, column);
    dayGrid->addWidget(dayLabels_[day], 1, column);
    // The index is captured by value, so each connection keeps its own day after the loop has
    // moved on. Using the window as context ends the connection when the window is destroyed.
    connect(days_[day], &QPushButton::toggled, this, [this, day] { showDay(day); });
  }
  auto* daysColumn = new QVBoxLayout;
  daysColumn->addLayout(count);
  daysColumn->addLayout(dayGrid);
  daysColumn->addStretch(1);

  auto* layout = new QHBoxLayout(page);
  layout->addLayout(logoColumn);
  layout->addSpacing(16);
  layout->addLayout(daysColumn, 1);
  return page;
}

QWidget* ProjectSettingsWindow::labelsAndDatesPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("LabelsPage"));
  backupWarning_ =
      new forms::CheckBox(QStringLiteral("BackUpWarning"),
                          QStringLiteral("Display &warning if not backed up after 7 Days"), page);
  autoIds_ =
      new forms::CheckBox(QStringLiteral("AutoIDS"),
                          QStringLiteral("&Automatically Create Asset IDs as Numbers"), page);
  // The order of these captions fixes the values that the constructor sets and save() reads;
  // swapping them would reverse the meaning of the stored date order.
  dateFormat_ = new forms::OptionGroup(
      QStringLiteral("DateFormat"),
      {QStringLiteral("European Format (dd/mm/yyyy)"), QStringLiteral("US Format (mm/dd/yyyy)")},
      Qt::Vertical, page);
  auto* layout = new QGridLayout(page);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setVerticalSpacing(12);
  layout->addWidget(backupWarning_, 0, 0, Qt::AlignLeft);
  layout->addWidget(autoIds_, 1, 0, Qt::AlignLeft);
  layout->addWidget(forms::captionLabel(QStringLiteral("&Date Format"), dateFormat_, page), 0, 1);
  // The options span rows 1 and 2 beside the check boxes, and the empty row 3 takes the spare
  // height, which keeps the controls at the top of the page.
  layout->addWidget(dateFormat_, 1, 1, 2, 1, Qt::AlignLeft | Qt::AlignTop);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(3, 1);
  return page;
}

// Refreshes one day's colour and label, then recounts all seven instead of adjusting a running
// total, so calling it twice for the same day does no harm.
void ProjectSettingsWindow::showDay(std::size_t day) {
  const bool working = days_[day]->isChecked();
  forms::setCaptionColour(days_[day], working ? QColor(Qt::black) : QColor(Qt::red));
  // Both texts have two lines: the leading line break puts "Working" level with the second line of
  // "Not Working", and the row does not jump when a day is toggled.
  dayLabels_[day]->setText(working ? QStringLiteral("\nWorking") : QStringLiteral("Not\nWorking"));
  const auto count = std::count_if(days_.begin(), days_.end(), [](const forms::ToggleButton* each) {
    // days_ starts out filled with null pointers and gets its buttons one at a time, so a count
    // taken before the page is complete skips the missing ones.
    return each != nullptr && each->isChecked();
  });
  noDays_->setText(QString::number(count));
}

void ProjectSettingsWindow::showLogo() {
  const QImage image = forms::logoImage(logoBytes(*poppj_));
  // When no picture can be made from the stored bytes, the label is emptied, so an earlier picture
  // does not linger.
  if (image.isNull()) {
    logo_->clear();
    return;
  }
  // The picture is fitted into 256 by 126, which leaves room for the frame inside the fixed 260 by
  // 130 label. Proportions are kept and small pictures are enlarged: 1000 by 500 becomes 252 by
  // 126, and 100 by 100 becomes 126 by 126.
  logo_->setPixmap(QPixmap::fromImage(
      image.scaled(kLogoArea - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ProjectSettingsWindow::changeLogo() {
  const std::optional<QString> chosen = forms::choosers().choosePicture(
      {.title = QStringLiteral("Select Logo file"),
       .startFolder = {},
       .extensions = {QStringLiteral("BMP"), QStringLiteral("PNG"), QStringLiteral("JPG"),
                      QStringLiteral("JPEG")},
       .confirmCaption = QStringLiteral("OK")});
  // Cancelling the chooser, or naming something that is not an existing file, ends the change
  // without a message.
  if (!chosen || !QFileInfo(*chosen).isFile()) return;
  QFile file(*chosen);
  // A file that cannot be opened gives empty bytes, which then go through the same picture check
  // as the contents of a readable file.
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  // The bytes are decoded before anything is stored, so a file that is not a readable picture
  // cannot replace the present logo. What gets stored is the file's own content, not the decoded
  // image.
  if (forms::logoImage(bytes).isNull()) {
    forms::showMessage(QStringLiteral("No picture could be read from ") + *chosen,
                       QStringLiteral("Error"));
    return;
  }
  if (!storeLogo(*poppj_, number_, bytes)) {
    forms::showMessage(QStringLiteral("Database Has Vanished"), QStringLiteral("Error"));
    return;
  }
  // Reads the logo back from the table, so the window shows what was stored and not merely what
  // was chosen.
  showLogo();
}

// Collects the controls into a fresh settings object and leaves the checks to
// saveProjectSettings(). The header is identified by the number the window was opened with. After
// a refusal the window stays open with the entries intact, so nothing has to be typed again.
void ProjectSettingsWindow::save() {
  ProjectSettings settings;
  settings.title = title_->text();
  for (std::size_t day = 0; day < days_.size(); ++day) {
    settings.working[day] = days_[day]->isChecked();
  }
  settings.backupWarning = backupWarning_->isChecked();
  settings.autoIds = autoIds_->isChecked();
  settings.americanDates = dateFormat_->value() == 2;
  switch (saveProjectSettings(state_, *poppj_, folder_.parameterTable(), number_, settings)) {
    case SettingsSaveOutcome::NoWorkingDay:
      forms::showMessage(
          QStringLiteral("You will need to set some days of the week as being 'Working Days'."),
          QStringLiteral("Error"));
      // Puts the focus on the Sunday button, the first of the row, where the user can start
      // choosing days.
      days_[0]->setFocus();
      return;
    case SettingsSaveOutcome::HeaderVanished:
      forms::showMessage(QStringLiteral("Database Has Vanished"), QStringLiteral("Error"));
      return;
    case SettingsSaveOutcome::Saved:
      closeWindow(QDialog::Accepted);
      return;
  }
}

// The dialog result is not passed on, so a caller gets no sign of whether the user saved and has
// to read the tables again to find out.
void EDITPROJ(common::RunState& state, store::DataFolder& folder, const QString& projectNumber,
              QWidget* parent) {
  ProjectSettingsWindow window(state, folder, projectNumber, parent);
  window.exec();
}

}  // namespace voltrell::projects
