// EDITASSET on the offscreen platform: opened on the register's current appliance, Save with
// its two refusals in their order, a save that changes the supplier and nothing else, the
// close button, an empty register and an appliance stored without serial number.
#include "register/windows/edit_asset_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "forms/date_box.h"
#include "forms/edit_box.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "register/register_fixture.h"
#include "store/conversions.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageIcon;
using registers::EditAssetWindow;
using registers::testing::number10;
using registers::testing::ymd;
namespace f = store::fields;

namespace {

// Compared whole with what ScriptedMessages recorded, so a change to the wording, caption or icon
// in the window has to be repeated here.
const Message kSerialMissing{
    QStringLiteral("You must complete the Serial No. of the Appliance (N/A will suffice)"),
    QStringLiteral("Problem"), MessageIcon::Exclamation};
const Message kDescriptionMissing{
    QStringLiteral("You must complete the description of the Appliance"), QStringLiteral("Problem"),
    MessageIcon::Exclamation};

// Every field of the current record, to compare a record before and after.
std::vector<std::string> recordFields(engine::Table& table) {
  // Entries read NAME=value in the table's own field order. Text keeps its padding, so a save that
  // merely trimmed a field would show as a difference. A value that is neither text nor a date
  // adds no entry.
  std::vector<std::string> values;
  for (const engine::Field& field : table.fields()) {
    const engine::Value value = table.get(field.name);
    if (const auto* text = std::get_if<std::string>(&value)) {
      values.push_back(field.name + "=" + *text);
    } else if (const auto* date = std::get_if<engine::Date>(&value)) {
      values.push_back(field.name + "=" + date->dtos());
    }
  }
  return values;
}

}  // namespace

// Each test fills the register made by init(), puts the table on the record to edit, calls open()
// and then drives the window through its child widgets. What was written is read back from the
// same table the window worked on.
class EditAssetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    forms::clearEndRequest();
    // Makes 30 June 2022 read as 30/06/2022, whichever order was in force before the test.
    common::setDateOrderInForce(common::DateOrder::British);
    reg_ = std::make_unique<registers::testing::Register>();
    // Follows the building of the register, whose database supplies the path. The variable belongs
    // to the whole process, so each init() overwrites the one before.
    qputenv("VOLTRELL_HOME", reg_->database.program().toUtf8());
    // Must exist before the scope below, which is given a reference to it.
    messages_ = std::make_unique<forms::ScriptedMessages>();
    scope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
  }
  void cleanup() {
    // The window goes first, because it was opened on tables that belong to the register destroyed
    // last.
    window_.reset();
    scope_.reset();
    reg_.reset();
  }

  void opensOnTheCurrentApplianceAndChangesTheSupplierAndNothingElse() {
    reg_->addAppliance(number10(1), "SN1", "ACME", "LAMP", "      0001");
    reg_->addAppliance(number10(2), "SN2", "BOSCH", "DRILL", "      0007");
    // Writes to the appliance just added, number 2. The escaped comment is expected in the box as
    // A's followed by a line end.
    reg_->assets->replace(
        {{f::ACQUIRED, ymd(2022, 6, 30)}, {f::COMMENTS, std::string("A%/L%s%/C%%/N%")}});
    reg_->addTest(number10(2), ymd(2024, 1, 2), "J SMITH", "      0007");
    reg_->assets->go(2);
    // Taken before the window opens, so a change made by merely opening it would be caught as
    // well.
    const std::vector<std::string> before = recordFields(*reg_->assets);
    EditAssetWindow& window = open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Edit Appliance"));
    QCOMPARE(child<QLabel>(window, "lblTitle")->text(), QStringLiteral("Edit Appliance"));
    QCOMPARE(box("SERIALNO")->text().trimmed(), QStringLiteral("SN2"));
    QVERIFY(box("SERIALNO")->isReadOnly() && box("MANUFACT")->isReadOnly());
    QVERIFY(box("SERIALNO")->font().bold() && box("MANUFACT")->font().bold());
    QVERIFY(!box("Desc")->font().bold());
    QCOMPARE(box("Desc")->text().trimmed(), QStringLiteral("DRILL"));
    QCOMPARE(child<forms::DateBox>(window, "Acquired")->text(), QStringLiteral("30/06/2022"));
    QCOMPARE(child<forms::EditBox>(window, "assetCOMMENTS")->toPlainText(),
             QStringLiteral("A's\n"));
    QCOMPARE(child<QPushButton>(window, "Save")->text(), QStringLiteral("&Save"));
    // Polled, because the focus may settle only after further events have been processed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Desc")));

    box("SUPPLIER")->setFocus();
    // Typed in lower case but expected in the table as ARGOS, padded to the 30 characters of the
    // field.
    QTest::keyClicks(box("SUPPLIER"), QStringLiteral("argos"));
    child<QPushButton>(window, "Save")->click();
    QVERIFY(messages_->shown().empty());
    QVERIFY(!window.isVisible());
    // Picks the record again, so the comparison does not depend on where the save left the table.
    reg_->assets->go(2);
    std::vector<std::string> expected = before;
    // Swaps the one entry that may differ. The others, the escaped comment and the acquired date
    // among them, must come back exactly as they were.
    for (std::string& field : expected) {
      if (field.starts_with("SUPPLIER="))
        field = "SUPPLIER=" + registers::testing::padded("ARGOS", 30);
    }
    QCOMPARE(recordFields(*reg_->assets), expected);
    // Saving an appliance adds no test event and removes none.
    QCOMPARE(reg_->events->recordCount(), 1u);
  }

  void saveRefusesABlankDescriptionAndAClearedDateBecomesEmpty() {
    reg_->addAppliance(number10(1), "SN1", "ACME", "LAMP");
    reg_->assets->replace(f::ACQUIRED, ymd(2022, 6, 30));
    EditAssetWindow& window = open();
    // Blanks alone count as no description.
    box("Desc")->setText(QStringLiteral("   "));
    child<QPushButton>(window, "Save")->click();
    QCOMPARE(messages_->shown(), std::vector<Message>{kDescriptionMissing});
    QVERIFY(window.isVisible());
    // The refused save has not touched the stored description.
    QCOMPARE(store::trimmed(reg_->assets->text(f::DESCRIP)), std::string("LAMP"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Desc")));

    box("Desc")->setText(QStringLiteral("LAMP"));
    // An emptied date box is accepted and stored as an empty date, replacing 30 June 2022.
    child<forms::DateBox>(window, "Acquired")->clear();
    child<QPushButton>(window, "Save")->click();
    QVERIFY(!window.isVisible());
    QVERIFY(reg_->assets->date(f::ACQUIRED).isEmpty());
  }

  void theCloseButtonWritesNothing() {
    reg_->addAppliance(number10(1), "SN1", "ACME", "LAMP");
    const std::vector<std::string> before = recordFields(*reg_->assets);
    EditAssetWindow& window = open();
    box("Desc")->setText(QStringLiteral("CHANGED"));
    // Escape closes the window here, and the changed description must be dropped without a
    // question.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    reg_->assets->go(1);
    QCOMPARE(recordFields(*reg_->assets), before);
  }

  void anEmptyRegisterShowsEmptyFieldsAndRefusesTheBlankSerialNumber() {
    EditAssetWindow& window = open();
    for (const char* name : {"SERIALNO", "MANUFACT", "Desc", "SUPPLIER", "Voltage"}) {
      QVERIFY2(box(name)->text().trimmed().isEmpty(), name);
    }
    // With no record to complete, the blank serial number stays locked, unlike the blank one
    // stored in a real record in the next test.
    QVERIFY(box("SERIALNO")->isReadOnly());
    // Filled in so that the serial number is the one thing left to refuse.
    box("Desc")->setText(QStringLiteral("LAMP"));
    child<QPushButton>(window, "Save")->click();
    QCOMPARE(messages_->shown(), std::vector<Message>{kSerialMissing});
    QVERIFY(window.isVisible());
    // The refusal has not appended a record.
    QCOMPARE(reg_->assets->recordCount(), 0u);
  }

  void aStoredBlankSerialNumberCanBeCompleted() {
    // Serial number and description are both blank, so the single message that follows shows which
    // is checked first.
    reg_->addAppliance(number10(1), "", "ACME", "");
    EditAssetWindow& window = open();
    QVERIFY(!box("SERIALNO")->isReadOnly());
    QVERIFY(box("MANUFACT")->isReadOnly());
    child<QPushButton>(window, "Save")->click();  // serial checked before description
    QCOMPARE(messages_->shown(), std::vector<Message>{kSerialMissing});
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("SERIALNO")));
    // N/A is enough, as the refusal's own text says.
    box("SERIALNO")->setText(QStringLiteral("N/A"));
    box("Desc")->setText(QStringLiteral("HEATER"));
    child<QPushButton>(window, "Save")->click();
    QVERIFY(!window.isVisible());
    reg_->assets->go(1);
    QCOMPARE(store::trimmed(reg_->assets->text(f::SERIALNO)), std::string("N/A"));
    QCOMPARE(store::trimmed(reg_->assets->text(f::DESCRIP)), std::string("HEATER"));
  }

 private:
  // Add the records and go to the wanted one before calling this, since the window opens on the
  // table's current record. The tables are kept in a member so that they last as long as the
  // window.
  EditAssetWindow& open() {
    tables_ = std::make_unique<forms::RegisterTables>(
        forms::RegisterTables{*reg_->assets, *reg_->events, {}});
    window_ = std::make_unique<EditAssetWindow>(*tables_, nullptr);
    window_->show();
    // QVERIFY leaves a function with a plain return, which does not fit one that returns a
    // reference, so a failure here ends the program instead.
    if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("the window was never shown");
    return *window_;
  }
  // Needs open() first, as it looks inside the current window.
  forms::TextBox* box(const char* name) { return child<forms::TextBox>(*window_, name); }

  // Members are destroyed in reverse order, so the window goes before the tables, the message
  // scope and the register it depends on.
  std::unique_ptr<registers::testing::Register> reg_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> scope_;
  std::unique_ptr<forms::RegisterTables> tables_;
  std::unique_ptr<EditAssetWindow> window_;
};

QTEST_MAIN(EditAssetWindowTest)
#include "edit_asset_window_test.moc"
