// The rules every input follows: focus colour, upper-case forcing, digits only, code page
// refusal, overtype with Insert, select on entry, F8 and date boxes.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "common/date_text.h"
#include "forms/choice_inputs.h"
#include "forms/date_box.h"
#include "forms/edit_box.h"
#include "forms/focus_colour.h"
#include "forms/form_window.h"
#include "forms/input_settings.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"

using namespace voltrell;
using namespace voltrell::forms;

// Places one input at a time in a fresh FormWindow, sends it real key, mouse, focus and clipboard
// events, and compares its text, colour or value with the rule under test. place() builds the
// window together with a second line edit, other_, which tests use to take the focus away. The
// overtype switch, the startup date and the date order are shared by all inputs, so init() sets
// them again before every test and a test changes them only for itself. Rules with several cases
// are table-driven, with the rows in the matching _data slot.
class InputWidgetsTest : public QObject {
  Q_OBJECT

 private:
  // Owns the placed widget and other_ through Qt's parent links, so resetting it destroys them
  // too.
  std::unique_ptr<FormWindow> window_;
  // Not owned here: it belongs to the window and is valid only from place() until cleanup().
  QLineEdit* other_ = nullptr;

  // Shows w in a fresh window beside a plain line edit that can take the focus away.
  template <class W>
  W* place(W* widget) {
    // Replaces any earlier window, so pointers from a previous place() in the same test would
    // dangle.
    window_ = std::make_unique<FormWindow>(QStringLiteral("TESTWIN"), QStringLiteral("Test"));
    other_ = new QLineEdit(window_.get());
    other_->setObjectName(QStringLiteral("Other"));
    window_->body()->addWidget(widget);
    window_->body()->addWidget(other_);
    window_->show();
    // QVERIFY returns without a value, so it cannot be used in a function that returns a widget;
    // qFatal ends the run instead.
    if (!QTest::qWaitForWindowActive(window_.get())) qFatal("window did not become active");
    return widget;
  }

  // Types any characters, not only those QTest::keyClicks knows.
  static void typeChars(QWidget* widget, const QString& text) {
    // The key code is the same for each character, so the input has to go by the event's text. A
    // character outside the basic plane would arrive as two halves.
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  static void typeInto(QWidget* widget, const QString& text) {
    widget->setFocus();
    typeChars(widget, text);
  }

 private slots:
  void init() {
    // Startup date first, then overtype on. Tests that need plain insertion switch overtype off
    // themselves or press Insert.
    inputSettings() = InputSettings{QStringLiteral("13/03/2024"), true};
    common::setDateOrderInForce(common::DateOrder::British);
  }
  void cleanup() { window_.reset(); }

  void focusColourComesAndGoes_data() {
    // The role column names the palette entry that carries the colour: Base for text fields,
    // Button for the toggle, Window for check and option buttons.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("role");
    QTest::newRow("text box") << "text" << int(QPalette::Base);
    QTest::newRow("edit box") << "edit" << int(QPalette::Base);
    QTest::newRow("date box") << "date" << int(QPalette::Base);
    QTest::newRow("check box") << "check" << int(QPalette::Window);
    QTest::newRow("toggle button") << "toggle" << int(QPalette::Button);
    QTest::newRow("option button") << "option" << int(QPalette::Window);
    QTest::newRow("drop-down") << "dropdown" << int(QPalette::Base);
  }
  void focusColourComesAndGoes() {
    QFETCH(QString, kind);
    QFETCH(int, role);
    QWidget* input = nullptr;
    if (kind == u"text") input = new TextBox(QStringLiteral("Box"));
    if (kind == u"edit") input = new EditBox(QStringLiteral("Box"));
    if (kind == u"date") input = new DateBox(QStringLiteral("Box"));
    if (kind == u"check") input = new CheckBox(QStringLiteral("Box"), QStringLiteral("&Check"));
    if (kind == u"toggle")
      input = new ToggleButton(QStringLiteral("Box"), QStringLiteral("&Toggle"));
    if (kind == u"dropdown") input = new DropDown(QStringLiteral("Box"));
    QWidget* focused = input;
    if (kind == u"option") {
      auto* group =
          new OptionGroup(QStringLiteral("Box"), {QStringLiteral("&One"), QStringLiteral("&Two")});
      input = group;
      // The group is what gets placed, but the focus and the colour belong to one of its buttons;
      // button(2) is "Two", as the group counts from one.
      focused = group->button(2);
    }
    place(input);
    const auto paletteRole = static_cast<QPalette::ColorRole>(role);
    const QColor normal = focused->palette().color(paletteRole);
    // Without this difference the later comparisons would pass even if the colour never changed.
    QVERIFY(normal != kFocusColour);

    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    QCOMPARE(focused->palette().color(paletteRole), kFocusColour);

    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    QCOMPARE(focused->palette().color(paletteRole), normal);
  }

  void aRepeatedFocusInStillRestoresTheNormalColour() {
    auto* box = place(new TextBox(QStringLiteral("Box")));
    const QColor normal = box->palette().color(QPalette::Base);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(box, &in);
    // The second focus-in arrives when the box is already coloured. If the box took its present
    // colour as the normal one again, the focus-out would bring back the focus colour.
    QApplication::sendEvent(box, &in);
    QApplication::sendEvent(box, &out);
    QCOMPARE(box->palette().color(QPalette::Base), normal);
  }

  // Read-only text inputs have the window's grey as their base, as disabled ones have, however
  // they became read-only; made editable again they are white, also when that happens while
  // they are yellow with the focus.
  void readOnlyInputsLookTheSameEverywhere() {
    // Compares two roles of the same palette rather than a fixed colour, so the check holds under
    // any theme.
    const auto grey = [](const QWidget* input) {
      return input->palette().color(QPalette::Base) == input->palette().color(QPalette::Window);
    };
    auto* box = place(new TextBox(QStringLiteral("Box")));
    const QColor white = box->palette().color(QPalette::Base);
    QVERIFY(!grey(box));
    QVERIFY(grey(window_->statusLine()));
    QLineEdit* value = readOnlyValue(QStringLiteral("Value"), window_.get());
    QVERIFY(grey(value));
    auto* edit = new EditBox(QStringLiteral("Edit"), {}, window_.get());
    edit->setReadOnly(true);
    QVERIFY(grey(edit));
    auto* plain = new QPlainTextEdit(window_.get());
    plain->setReadOnly(true);
    // A plain Qt edit knows nothing of this look, so it is applied by hand here, after the box has
    // been made read-only.
    showReadOnlyLook(plain);
    QVERIFY(grey(plain));
    // A window gives its read-only boxes the look when it is shown.
    FormWindow later(QStringLiteral("LATER"), QStringLiteral("Later"));
    auto* summary = new QPlainTextEdit;
    summary->setReadOnly(true);
    later.body()->addWidget(summary);
    later.show();
    QVERIFY(grey(summary));
    later.hide();

    box->setReadOnly(true);
    QVERIFY(grey(box));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Read-only does not suppress the focus colour; only the colour restored on leaving differs,
    // grey instead of white.
    QCOMPARE(box->palette().color(QPalette::Base), kFocusColour);
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    QVERIFY(grey(box));

    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The box was grey when it took the focus. Making it editable now must leave the focus colour
    // alone but change what is restored later, or the box would go back to grey.
    box->setReadOnly(false);
    QCOMPARE(box->palette().color(QPalette::Base), kFocusColour);
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    QCOMPARE(box->palette().color(QPalette::Base), white);
  }

  void typedTextFollowsTheRules_data() {
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("notice");
    QTest::newRow("upper-case forcing") << true << false << "abc 12x"
                                        << "ABC 12X" << false;
    QTest::newRow("accented letters upper")
        << true << false << QString::fromUtf8("é ÿ") << QString::fromUtf8("É Ÿ") << false;
    // The capital of the micro sign is the Greek capital Mu, which code page 1252 lacks, so the
    // sign stays as typed and no notice appears.
    QTest::newRow("micro sign has no upper case in 1252")
        << true << false << QString::fromUtf8("µ") << QString::fromUtf8("µ") << false;
    QTest::newRow("lower case kept without forcing") << false << false << "abc"
                                                     << "abc" << false;
    // The letter is dropped without a notice, while the space is kept: "1a2 3" becomes "12 3".
    QTest::newRow("digits only drops letters") << false << true << "1a2 3"
                                               << "12 3" << false;
    // The euro sign is in code page 1252 and is kept; only ł is refused, and the characters around
    // it still go in.
    QTest::newRow("character outside 1252 refused")
        << false << false << QString::fromUtf8("ał€b") << QString::fromUtf8("a€b") << true;
    QTest::newRow("upper-case outside 1252 refused")
        << true << false << QString::fromUtf8("Ωx") << "X" << true;
  }
  void typedTextFollowsTheRules() {
    QFETCH(bool, upper);
    QFETCH(bool, digits);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, notice);
    inputSettings().overtype = false;
    auto* box = place(
        new TextBox(QStringLiteral("Box"), BoxOptions{.upperCase = upper, .digitsOnly = digits}));
    typeInto(box, typed);
    QCOMPARE(box->text(), shown);
    // Compared both ways, so a notice that appears for an accepted or merely dropped character
    // fails as well.
    QCOMPARE(window_->statusLine()->text().contains(QStringLiteral("cannot be stored")), notice);
  }

  void pastedTextWithAnUnstorableCharacterIsRefused() {
    auto* box = place(new TextBox(QStringLiteral("Box"), BoxOptions{.upperCase = true}));
    box->setText(QStringLiteral("AB"));
    box->setFocus();
    box->setCursorPosition(2);
    QApplication::clipboard()->setText(QString::fromUtf8("cd"));
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("ABCD"));
    // The e alone would be fine, but a paste is taken whole or not at all, so the text stays
    // "ABCD".
    QApplication::clipboard()->setText(QString::fromUtf8("eł"));
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("ABCD"));
    QVERIFY(window_->statusLine()->text().contains(QString::fromUtf8("ł")));
  }

  void editBoxRefusesUnstorablePasteAndTyping() {
    auto* box = place(new EditBox(QStringLiteral("Notes")));
    box->setFocus();
    // Only the second line holds an unstorable character, yet the first line is refused with it
    // and the box stays empty.
    QApplication::clipboard()->setText(QString::fromUtf8("line one\nłine two"));
    box->paste();
    QCOMPARE(box->toPlainText(), QString());
    QApplication::clipboard()->setText(QStringLiteral("line one\nline two"));
    box->paste();
    // Typing is judged one character at a time, unlike a paste: the exclamation mark goes in and
    // only ж is refused.
    typeChars(box, QString::fromUtf8("!ж"));
    QCOMPARE(box->toPlainText(), QStringLiteral("line one\nline two!"));
    QVERIFY(window_->statusLine()->text().contains(QString::fromUtf8("ж")));
  }

  void editBoxUpperCasesPastedLines() {
    auto* box = place(new EditBox(QStringLiteral("Notes"), TextRules{.upperCase = true}));
    box->setFocus();
    // Upper-casing has to keep the line break and reach the accented letter on the second line.
    QApplication::clipboard()->setText(QString::fromUtf8("kettle lead\nfrayed é"));
    box->paste();
    QCOMPARE(box->toPlainText(), QString::fromUtf8("KETTLE LEAD\nFRAYED É"));
  }

  void overtypeReplacesAndInsertToggles_data() {
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("pressInsert");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // From position 1 in "ABCDE", X replaces B and Y replaces C, giving "AXYDE".
    QTest::newRow("types over") << 1 << false << 0 << false << "xy"
                                << "AXYDE";
    // X replaces the last letter, E; Y finds nothing to replace and is appended.
    QTest::newRow("types over past the end") << 4 << false << 0 << false << "xy"
                                             << "ABCDXY";
    // The box already holds its maximum of 5, but replacing does not lengthen the text, so D and E
    // can still be typed over.
    QTest::newRow("types over a full box") << 3 << false << 5 << false << "xy"
                                           << "ABCXY";
    QTest::newRow("insert after Insert") << 1 << true << 0 << false << "xy"
                                         << "AXYBCDE";
    // Inserting X brings the text to the maximum of 6, so Y is refused and nothing is pushed out.
    QTest::newRow("insert stops at the maximum") << 1 << true << 6 << false << "xy"
                                                 << "AXBCDE";
    // Starts from "12345". The refused x must not remove the 2 it would have replaced; the 9 then
    // does replace it, giving "19345".
    QTest::newRow("refused key leaves the text") << 1 << false << 0 << true << "x9"
                                                 << "19345";
  }
  void overtypeReplacesAndInsertToggles() {
    QFETCH(int, cursor);
    QFETCH(bool, pressInsert);
    QFETCH(int, maxLength);
    QFETCH(bool, digits);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto* box = place(
        new TextBox(QStringLiteral("Box"),
                    BoxOptions{.upperCase = true, .digitsOnly = digits, .maxLength = maxLength}));
    box->setText(digits ? QStringLiteral("12345") : QStringLiteral("ABCDE"));
    box->setFocus();
    box->setCursorPosition(cursor);
    if (pressInsert) QTest::keyClick(box, Qt::Key_Insert);
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), shown);
    // Insert changes the shared setting, which init() turned on, so one press leaves overtype off
    // for every input, not just this box.
    QCOMPARE(inputSettings().overtype, !pressInsert);
  }

  void editBoxTypesOverWithinItsLine() {
    auto* box = place(new EditBox(QStringLiteral("Notes")));
    box->setPlainText(QStringLiteral("ab\ncd"));
    box->setFocus();
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(1);
    box->setTextCursor(cursor);
    // X replaces b, then Y and Z are inserted in front of the line break. Typing over the break
    // would have joined the two lines.
    QTest::keyClicks(box, QStringLiteral("XYZ"));
    QCOMPARE(box->toPlainText(), QStringLiteral("aXYZ\ncd"));
    // Back in insert mode, the dash typed at the start of the line goes in before the a instead of
    // replacing it.
    QTest::keyClick(box, Qt::Key_Insert);
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClicks(box, QStringLiteral("-"));
    QCOMPARE(box->toPlainText(), QStringLiteral("-aXYZ\ncd"));
  }

  void wholeContentSelectedOnEntry_data() {
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<bool>("selectOnEntry");
    QTest::newRow("keyboard, select on entry") << false << true;
    QTest::newRow("mouse, select on entry") << true << true;
    // The contrast case: a click in a box without the option must leave nothing selected.
    QTest::newRow("mouse, plain box") << true << false;
  }
  void wholeContentSelectedOnEntry() {
    QFETCH(bool, byMouse);
    QFETCH(bool, selectOnEntry);
    auto* box =
        place(new TextBox(QStringLiteral("Find"), BoxOptions{.selectOnEntry = selectOnEntry}));
    box->setText(QStringLiteral("KETTLE"));
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    if (byMouse) {
      // A mouse press normally places the cursor and drops the selection, so the selection made on
      // entry has to outlast the click.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    } else {
      // QLineEdit selects everything by itself when the focus comes by Tab or shortcut. This
      // reason avoids that, so the selection can only come from the option.
      box->setFocus(Qt::OtherFocusReason);
    }
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), selectOnEntry ? QStringLiteral("KETTLE") : QString());
  }

  void f8TypesTheStartupDate() {
    auto* box = place(new TextBox(QStringLiteral("Box")));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(box->text(), QStringLiteral("13/03/2024"));

    auto* notes = new EditBox(QStringLiteral("Notes"));
    window_->body()->addWidget(notes);
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("On "));
    // The date goes in at the cursor, after the text already typed, and does not replace the
    // content.
    QTest::keyClick(notes, Qt::Key_F8);
    QCOMPARE(notes->toPlainText(), QStringLiteral("On 13/03/2024"));
  }

  void dateBoxReadsAndShowsDates_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");  // yyyy-mm-dd, "" empty, "none" not a date
    QTest::newRow("British") << int(common::DateOrder::British) << "05032024"
                             << "2024-03-05";
    // The same digits as in the British row, read month first: 05 is the month and 03 the day.
    QTest::newRow("American") << int(common::DateOrder::American) << "05032024"
                              << "2024-05-03";
    // This row and the next pin the century boundary: 59 is read as 2059 and 60 as 1960.
    QTest::newRow("two-digit year 59") << int(common::DateOrder::British) << "010159"
                                       << "2059-01-01";
    QTest::newRow("two-digit year 60") << int(common::DateOrder::British) << "010160"
                                       << "1960-01-01";
    QTest::newRow("blank is the empty date") << int(common::DateOrder::British) << ""
                                             << "";
    // Eight digits fill the box, but February has no 31st, so date() gives no value at all. A
    // blank box differs: it gives a value, the empty date.
    QTest::newRow("impossible day") << int(common::DateOrder::British) << "31022024"
                                    << "none";
  }
  void dateBoxReadsAndShowsDates() {
    QFETCH(int, order);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // Set before the box is created and typed into, so that the whole case runs in one order.
    common::setDateOrderInForce(static_cast<common::DateOrder>(order));
    auto* box = place(new DateBox(QStringLiteral("EDATE")));
    box->setDate(engine::Date());
    QCOMPARE(box->displayText().trimmed(), QStringLiteral("/  /"));
    box->setFocus();
    // Puts the cursor at the very start, so the first digit typed falls in the first place of the
    // date.
    box->home(false);
    QTest::keyClicks(box, typed);
    const auto date = box->date();
    if (expected == u"none") {
      QVERIFY(!date.has_value());
    } else {
      QVERIFY(date.has_value());
      // dtos() gives yyyymmdd, so the dashes are removed from the expected text: "2024-03-05"
      // becomes "20240305". The empty date is compared as an empty string.
      QCOMPARE(QString::fromStdString(date->isEmpty() ? std::string() : date->dtos()),
               QString(expected).remove(QLatin1Char('-')));
    }
  }

  void dateBoxTakesF8AndShowsTheDateInOrder() {
    auto* box = place(new DateBox(QStringLiteral("EDATE")));
    box->setFocus();
    box->home(false);
    QTest::keyClick(box, Qt::Key_F8);
    const auto typed = box->date();
    QVERIFY(typed.has_value());
    QCOMPARE(typed->dtos(), std::string("20240313"));
    // The date is read under the British order first. Setting it again after the switch must write
    // the same day as 03/13/2024.
    common::setDateOrderInForce(common::DateOrder::American);
    box->setDate(*typed);
    QCOMPARE(box->text(), QStringLiteral("03/13/2024"));
  }

  void accessKeyOfACaptionFocusesItsInput() {
    auto* box = place(new TextBox(QStringLiteral("FindAsset")));
    QLabel* caption = captionLabel(QStringLiteral("&Find"), box);
    window_->body()->addWidget(caption);
    QTRY_VERIFY(caption->isVisible());  // a layout shows a late child only from the event loop
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    // Sent to the window while another input has the focus, so the key can reach the box only
    // through its caption.
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(box->hasFocus());
  }

  void optionGroupCountsFromOne() {
    auto* group = place(new OptionGroup(
        QStringLiteral("Opt"),
        {QStringLiteral("&Starts"), QStringLiteral("&Ends"), QStringLiteral("&Contains")}));
    QSignalSpy changed(group, &OptionGroup::valueChanged);
    QCOMPARE(group->value(), 0);
    group->setValue(3);
    QCOMPARE(group->value(), 3);
    // Clicks near the left edge, on the button's mark. A radio button reacts only over its mark
    // and label, so the middle of a wide one could miss.
    QTest::mouseClick(group->button(1), Qt::LeftButton, {},
                      QPoint(6, group->button(1)->height() / 2));
    QCOMPARE(group->value(), 1);
    // Zero means that no option is chosen, so this has to clear the button the click has just set.
    group->setValue(0);
    QCOMPARE(group->value(), 0);
    // One signal each for setting 3, clicking the first button and clearing to 0; changes made by
    // code count like those made by the user.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(group->button(2)->objectName(), QStringLiteral("Option2"));
  }

  void dropDownAcceptsTypedTextWithTheRules() {
    auto* list = place(new DropDown(QStringLiteral("Combo"), BoxOptions{.upperCase = true}));
    list->addItems({QStringLiteral("ONE"), QStringLiteral("TWO")});
    // Clears the current choice, so the typed letters are not added to the text of a list entry.
    list->setCurrentIndex(-1);
    list->setFocus();
    inputSettings().overtype = false;
    QTest::keyClicks(list, QStringLiteral("three"));
    QCOMPARE(list->currentText(), QStringLiteral("THREE"));
    // Typed text that matches no entry is accepted as the current text but is not added to the
    // list.
    QCOMPARE(list->count(), 2);
  }
};

QTEST_MAIN(InputWidgetsTest)
#include "input_widgets_test.moc"
