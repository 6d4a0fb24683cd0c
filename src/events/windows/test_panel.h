#pragma once
// The test panel that the add-appliance, add-test and edit-test windows share: the reference
// number, six results each with its drop-down of standard entries, the tester, the test date,
// the period and the next-test date, and the comments. Its rules: a pick or a keystroke in a
// drop-down copies the entry into its result box and moves there (leaving the drop-down of
// tests 2 to 6 copies too); leaving the test date or the period recomputes the next-test
// date; leaving the reference right-aligns it.

#include <QWidget>

#include "engine/codepage.h"
#include "events/test_record.h"

class QLabel;
class QLineEdit;

namespace voltrell::engine {
class Table;
}

namespace voltrell::forms {
class DateBox;
class DropDown;
class EditBox;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::events {

class TestPanel : public QWidget {
  Q_OBJECT
 public:
  // Text is typed in the code page of the tables it is stored in.
  explicit TestPanel(engine::CodePage page, QWidget* parent = nullptr);

  void setHeading(const QString& heading);  // lblTestResult
  QString heading() const;
  // The appliance number of the test (the hidden Code).
  void setAssetNumber(const QString& assetNo);
  QString assetNumber() const;

  TestValues values() const;  // a test date that is no date reads as empty
  // Fills every box; the drop-downs start empty.
  void setValues(const TestValues& values);
  // The defaults of a new test: the results and tester of `last`, the test date `today`, the
  // default period with its next-test date, no comments; the reference is left as it is.
  void fillNewTestDefaults(const TestValues& last, engine::Date today);
  void setReference(const QString& refno);
  // Adds the "Next..." button (NextRefno) beside the reference: it puts GETNEXTREFNO of
  // `assets` there and moves to it (the add-test and edit-test windows have it).
  void offerNextReference(engine::Table& assets);

  // Refuses a test or next-test date that is no date (see forms::refuseInvalidDate).
  bool refuseInvalidDate() const;
  // Shows the refusal in a warning box titled "Problem" and puts the focus on the box at
  // fault (`description` for a missing description).
  void showRefusal(TestRefusal refusal, QWidget* description);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Result {
    forms::TextBox* box;
    forms::DropDown* drop;
    bool copiesOnLeaving;
  };
  void addResult(const QString& name, const QString& caption, const QStringList& entries,
                 bool copiesOnLeaving, engine::CodePage page);
  void copyEntry(const Result& result, const QString& entry);
  void recomputeRenew();
  QWidget* boxOf(TestRefusal refusal) const;

  QLabel* heading_;
  QLineEdit* code_;
  forms::TextBox* refno_;
  std::vector<Result> results_;
  forms::TextBox* worker_;
  forms::DateBox* edate_;
  forms::TextBox* period_;
  forms::DateBox* renew_;
  forms::EditBox* comments_;
};

}  // namespace voltrell::events
