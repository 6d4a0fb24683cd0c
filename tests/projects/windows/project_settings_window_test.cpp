// EDITPROJ on the offscreen platform: the day toggles with their count, colours and labels,
// the stored day text in Sunday-first order and "NONE", the refusals of Save, the flags and
// the date order, and the logo stored at once from a chosen picture (also shown when another
// program stored it as an embedded bitmap object).
#include "projects/windows/project_settings_window.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/run_state.h"
#include "forms/choice_inputs.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "projects/project/project_test_support.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using projects::ProjectSettingsWindow;

namespace {

// The names serve as object names of the toggles and, with "Label" added, of their captions. Their
// Sunday-first order is also the order in which pressedDays() lists them.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Encodes a plain picture twice as wide as high. Repeated calls with one format are expected to
// give the same bytes, which lets a test compare the stored logo with a fresh encoding.
QByteArray pictureFile(const char* format) {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace

class ProjectSettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    // Ten characters wide, the same text that open() passes to the window to find the header.
    db_->addHeader("SITE1     ", "HEAD OFFICE");
    state_ = common::RunState();
    state_.whereami = db_->program();
    state_.datalocation = db_->folder();
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // The scripted objects must be there before the scopes that register them, and must outlive
    // them.
    messageScope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    choosers_ = std::make_unique<forms::ScriptedChoosers>();
    chooserScope_ = std::make_unique<forms::ScopedService<forms::ChooserService>>(*choosers_);
  }
  // Undoes init() from the user to the used: first the window, then the folder it was given, then
  // the two service scopes.
  void cleanup() {
    window_.reset();
    folder_.reset();
    chooserScope_.reset();
    messageScope_.reset();
  }

  void theStoredDaysShowAndSaveInSundayFirstOrder() {
    // The key lists the days off, while a pressed toggle means a working day: Saturday and Sunday
    // stored leaves five pressed.
    db_->setText(store::kNonWorkingDays, "SAT,SUN,");
    ProjectSettingsWindow& window = open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Edit Database Details"));
    QCOMPARE(child<QLineEdit>(window, "ProjectNo")->text(), QStringLiteral("SITE1     "));
    // Opening copies the stored text to the run state in its stored order; the Sunday-first order
    // appears only on Save.
    QCOMPARE(state_.inhibitdays.trimmed(), QStringLiteral("SAT,SUN,"));
    QCOMPARE(pressedDays(), QStringLiteral("Mon,Tue,Wed,Thu,Fri"));
    QCOMPARE(noDays(), QStringLiteral("5"));
    QCOMPARE(dayLabel("Sat"), QStringLiteral("Not\nWorking"));
    QCOMPARE(dayLabel("Mon"), QStringLiteral("\nWorking"));
    QCOMPARE(captionColour("Sun"), QColor(Qt::red));
    QCOMPARE(captionColour("Mon"), QColor(Qt::black));

    // Monday released, after Saturday pressed and released again: the order of clicking
    // does not matter, and the colour stays once the toggle loses the focus.
    QTest::mouseClick(day("Sat"), Qt::LeftButton);
    // Five working days and Saturday make six; releasing Monday and then Saturday again brings the
    // count to four.
    QCOMPARE(noDays(), QStringLiteral("6"));
    QTest::mouseClick(day("Mon"), Qt::LeftButton);
    QTest::mouseClick(day("Sat"), Qt::LeftButton);
    // Moves the focus off the toggles, so that the colours checked next are the lasting ones.
    title()->setFocus();
    QCOMPARE(noDays(), QStringLiteral("4"));
    QCOMPARE(dayLabel("Mon"), QStringLiteral("Not\nWorking"));
    QCOMPARE(captionColour("Mon"), QColor(Qt::red));
    QCOMPARE(captionColour("Sat"), QColor(Qt::red));

    title()->clear();
    // Unlike in the menu, the title keeps its lower case here.
    QTest::keyClicks(title(), QStringLiteral("Head office, lower case"));
    child<QPushButton>(window, "Save")->click();
    QVERIFY(messages_->shown().empty());
    QVERIFY(!window.isVisible());
    // Monday was released last but one, yet it stands between Sunday and Saturday: the text is
    // built in week order, not in click order.
    QCOMPARE(stored(store::kNonWorkingDays), std::string("SUN,MON,SAT,"));
    QCOMPARE(state_.projtitle.trimmed(), QStringLiteral("Head office, lower case"));
    auto poppj = db_->open(store::POPPJ);
    QCOMPARE(store::trimmed(poppj->text(store::fields::PROJTITLE)),
             std::string("Head office, lower case"));
  }

  // "stored" and "saved" list days off, "pressed" the working days. No key and NONE differ: the
  // first means the weekend is off, the second that no day is.
  void dayTexts_data() {
    QTest::addColumn<QByteArray>("stored");  // "-": no key
    QTest::addColumn<QString>("fixdays");
    QTest::addColumn<QString>("pressed");  // shown when the window opens
    QTest::addColumn<QString>("saved");
    QTest::newRow("no key: Saturday and Sunday off")
        << QByteArray("-") << QString() << "Mon,Tue,Wed,Thu,Fri"
        << "SUN,SAT,";
    QTest::newRow("every day works")
        << QByteArray("NONE") << QString() << "Sun,Mon,Tue,Wed,Thu,Fri,Sat"
        << "NONE";
    QTest::newRow("six days off") << QByteArray("MON,TUE,WED,THU,FRI,SAT,") << QString() << "Sun"
                                  << "MON,TUE,WED,THU,FRI,SAT,";
    // The fixed days win over the stored NONE, so Friday opens released, and Save then writes FRI
    // to the database.
    QTest::newRow("days fixed on the command line")
        << QByteArray("NONE") << QStringLiteral("FRI,") << "Sun,Mon,Tue,Wed,Thu,Sat"
        << "FRI,";
  }
  void dayTexts() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, fixdays);
    QFETCH(QString, pressed);
    QFETCH(QString, saved);
    if (stored != "-") db_->setText(store::kNonWorkingDays, stored.toStdString());
    state_.fixdays = fixdays;
    ProjectSettingsWindow& window = open();
    QCOMPARE(pressedDays(), pressed);
    // The count is the commas plus one: five names have four commas. This holds because every row
    // has at least one working day.
    QCOMPARE(noDays(), QString::number(pressed.count(QLatin1Char(',')) + 1));
    child<QPushButton>(window, "Save")->click();
    QCOMPARE(stored_(), saved.toStdString());
    // Reopened, the window shows what was saved.
    state_.fixdays.clear();
    // fixdays is empty by now, so in the last row Friday is off because it was saved, no longer
    // because of the command line.
    open();
    QCOMPARE(pressedDays(), pressed);
  }

  void saveRefusals() {
    ProjectSettingsWindow& window = open();
    for (const char* each : kDays) {
      // Only pressed toggles are clicked, since a click on a released one would make that day a
      // working day. With no key stored, this releases Monday to Friday.
      if (day(each)->isChecked()) QTest::mouseClick(day(each), Qt::LeftButton);
    }
    QCOMPARE(noDays(), QStringLiteral("0"));
    child<QPushButton>(window, "Save")->click();
    const Message noWorkingDay{
        QStringLiteral("You will need to set some days of the week as being 'Working Days'."),
        QStringLiteral("Error"), forms::MessageIcon::Exclamation};
    QCOMPARE(messages_->shown(), std::vector<Message>{noWorkingDay});
    QVERIFY(window.isVisible());
    // The refusal comes before anything is written, so the key is still absent.
    QVERIFY(!db_->hasKey(store::kNonWorkingDays));

    // One working day gets Save past the first refusal, so that it reaches the check for the
    // header.
    QTest::mouseClick(day("Wed"), Qt::LeftButton);
    // Removes the record behind the open window's back, as another user could.
    deleteHeader();
    child<QPushButton>(window, "Save")->click();
    // The earlier refusal is still in the list, hence the last message is compared.
    QCOMPARE(messages_->shown().back(),
             (Message{QStringLiteral("Database Has Vanished"), QStringLiteral("Error"),
                      forms::MessageIcon::Exclamation}));
    QVERIFY(window.isVisible());
    // The days must not be stored when the header is gone, even though they would now be valid.
    QVERIFY(!db_->hasKey(store::kNonWorkingDays));
  }

  // Every value is set to the opposite of what was read, so a Save that skipped one of them would
  // be noticed. Option 1 stands for UK and option 2 for US.
  void flagsAndDateOrderAreReadAndStored() {
    db_->setFlag(store::kBackup, true);
    db_->setText(store::kDateOrder, "UK");
    ProjectSettingsWindow& window = open();
    auto* backup = child<forms::CheckBox>(window, "BackUpWarning");
    auto* autoIds = child<forms::CheckBox>(window, "AutoIDS");
    auto* order = child<forms::OptionGroup>(window, "DateFormat");
    QVERIFY(backup->isChecked());
    QVERIFY(!autoIds->isChecked());  // no key: false
    QCOMPARE(order->value(), 1);
    QCOMPARE(order->button(2)->text(), QStringLiteral("US Format (mm/dd/yyyy)"));
    backup->setChecked(false);
    autoIds->setChecked(true);
    order->setValue(2);
    child<QPushButton>(window, "Save")->click();
    auto poppm = db_->open(store::POPPM);
    QVERIFY(!store::GETFLAGBYREF(*poppm, store::kBackup));
    QVERIFY(store::GETFLAGBYREF(*poppm, store::kAutoIds));
    QCOMPARE(store::trimmed(store::GETDESCBYREF(*poppm, store::kDateOrder)), std::string("US"));
    // open() destroys the first window, so the reference and the three control pointers above must
    // not be used after this.
    QCOMPARE(child<forms::OptionGroup>(open(), "DateFormat")->value(), 2);
  }

  void aChosenPictureIsStoredAtOnceAndKeptWhenClosing() {
    QTemporaryDir pictures;
    const QString png = pictures.filePath(QStringLiteral("logo.png"));
    // The name ends like a picture but the content is text, so the refusal has to rest on reading
    // the file, not on its extension.
    const QString text = pictures.filePath(QStringLiteral("notes.bmp"));
    writeFile(png, pictureFile("PNG"));
    writeFile(text, "not a picture");
    ProjectSettingsWindow& window = open();
    QVERIFY(logoShown().isNull());

    // Answers are used up in order, one for each of the three clicks below.
    choosers_->answer(std::nullopt);  // cancelled
    choosers_->answer(text);          // not a picture: refused
    choosers_->answer(png);
    for (int i = 0; i < 3; ++i) child<QPushButton>(window, "changeLogo")->click();
    QCOMPARE(choosers_->fileRequests().front().title, QStringLiteral("Select Logo file"));
    QCOMPARE(choosers_->fileRequests().front().confirmCaption, QStringLiteral("OK"));
    QVERIFY(choosers_->fileRequests().front().extensions.contains(QStringLiteral("BMP")));
    // One message for three clicks: cancelling and the valid picture are both silent, and the
    // message names the refused file.
    QCOMPARE(messages_->shown().size(), std::size_t(1));
    QVERIFY(messages_->shown().front().text.contains(text));
    QVERIFY(!logoShown().isNull());

    // Leaves by Quit, without Save. The logo is found in the table all the same, byte for byte as
    // in the file, so it was stored when it was chosen.
    child<QPushButton>(window, "Quit")->click();
    QCOMPARE(storedLogo(), pictureFile("PNG"));
  }

  void aLogoStoredAsAnEmbeddedBitmapObjectIsShown() {
    // The length is given because the text contains zero bytes; without it the array would end
    // after the first byte.
    QByteArray object("\x1c\x00\x00\x00\x02\x00PBrush\x00", 13);
    // The bitmap lies between a header and trailing zeros, so the window has to find where it
    // begins instead of decoding the field from its start.
    object += pictureFile("BMP") + QByteArray(16, '\0');
    {
      // The inner block closes this table before the window opens the database.
      auto poppj = db_->open(store::POPPJ);
      poppj->goTop();
      poppj->replace(store::fields::LOGO, object.toStdString());
    }
    open();
    const QPixmap shown = logoShown();
    QVERIFY(!shown.isNull());
    // The source is 40 by 20, so whatever size the label scales it to, the width must stay twice
    // the height.
    QCOMPARE(shown.width(), 2 * shown.height());  // proportions kept
  }

 private:
  // Replaces the window before the folder it was built on. A second call in one test therefore
  // reads the stored values afresh, and references from the first call are no longer valid.
  ProjectSettingsWindow& open() {
    window_.reset();
    folder_ = std::make_unique<store::DataFolder>(db_->folder());
    window_ = std::make_unique<ProjectSettingsWindow>(state_, *folder_,
                                                      QStringLiteral("SITE1     "), nullptr);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    if (!QTest::qWaitForWindowActive(window_.get())) qWarning("window not active");
    return *window_;
  }
  forms::ToggleButton* day(const char* name) { return child<forms::ToggleButton>(*window_, name); }
  QString dayLabel(const char* name) {
    return child<QLabel>(*window_, (QByteArray(name) + "Label").constData())->text();
  }
  // The red or black of a day is held in the toggle's palette, so it can be read without looking
  // at pixels.
  QColor captionColour(const char* name) {
    return day(name)->palette().color(QPalette::ButtonText);
  }
  QString pressedDays() {
    QStringList pressed;
    for (const char* each : kDays) {
      if (day(each)->isChecked()) pressed << QString::fromLatin1(each);
    }
    return pressed.join(QLatin1Char(','));
  }
  QString noDays() { return child<QLineEdit>(*window_, "NoDays")->text(); }
  forms::TextBox* title() { return child<forms::TextBox>(*window_, "ProjTitle"); }
  QPixmap logoShown() { return child<QLabel>(*window_, "Logo")->pixmap(); }
  // Opens the table anew for each call, so it sees what Save has written. Blanks that fill the
  // field are trimmed, the final comma stays.
  std::string stored(store::ParameterKey key) {
    return store::trimmed(store::GETDESCBYREF(*db_->open(store::POPPM), key));
  }
  std::string stored_() { return stored(store::kNonWorkingDays); }
  QByteArray storedLogo() {
    auto poppj = db_->open(store::POPPJ);
    poppj->goTop();
    const std::string bytes = poppj->text(store::fields::LOGO);
    // The size is passed along because picture data contains zero bytes, at which a plain C string
    // would stop.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  void deleteHeader() {
    auto poppj = db_->open(store::POPPJ);
    // SITE1 is the only header added, so the first record is the one to delete.
    poppj->goTop();
    poppj->deleteRecord();
  }
  // A failed QVERIFY returns from this helper only; the failure is recorded but the calling test
  // runs on.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // The window is declared last and so destroyed first, ahead of the scopes, the scripted
  // services, the folder and the state it uses.
  common::RunState state_;
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> messageScope_;
  std::unique_ptr<forms::ScriptedChoosers> choosers_;
  std::unique_ptr<forms::ScopedService<forms::ChooserService>> chooserScope_;
  std::unique_ptr<ProjectSettingsWindow> window_;
};

QTEST_MAIN(ProjectSettingsWindowTest)
#include "project_settings_window_test.moc"
