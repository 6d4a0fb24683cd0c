// The Edit pad: its items, what they do to the focused text box, and the pad of a modal
// window, which blocks the main window's bar, opened by a click and by Alt+E.
#include "forms/edit_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "forms/form_window.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"

using namespace voltrell;
using namespace voltrell::forms;

namespace {

// Checks the Edit menu at two levels: some tests call applyEditAction directly on a widget, others
// open the pad in a window's menu bar by mouse or keyboard events and pick an item there. The
// helpers find the bar, its first entry and an item, and open the pad, returning the popup that
// appeared. The clipboard is shared by the whole process, so tests that check it first set a known
// text. A window must be active before a test relies on its focus.
QMenuBar* editBar(QWidget& window) { return window.findChild<QMenuBar*>(); }

QAction* padAction(QMenuBar* bar) { return bar->actions().front(); }

// The caption is matched with its ampersand, as in Cu&t. An unknown caption ends the whole run
// through qFatal, so callers need no test for null.
QAction* item(QMenu* pad, const QString& caption) {
  for (QAction* entry : pad->actions()) {
    if (entry->text() == caption) return entry;
  }
  qFatal("no item %s", qPrintable(caption));
}

// Clicks the centre of the entry's rectangle, so the bar must be on a shown window. The result is
// null when no menu opened, which callers check.
QMenu* openPadByClick(QMenuBar* bar) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(padAction(bar)).center());
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The key goes to the focused widget, so one must exist; the result is null when Alt+E opened no
// menu.
QMenu* openPadByKey() {
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

class EditMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void editPadHasItsItems() {
    QMenuBar bar;
    // This menu is there to be replaced: afterwards the bar holds one entry, not two.
    bar.addMenu(QStringLiteral("Old"));
    installEditMenu(&bar);
    QCOMPARE(bar.actions().size(), 1);
    QAction* pad = bar.actions().front();
    QCOMPARE(pad->text(), QStringLiteral("&Edit"));
    QCOMPARE(pad->statusTip(), QStringLiteral("Edits text or current selection"));
    QStringList items;
    for (const QAction* item : pad->menu()->actions()) {
      // Each item becomes caption|shortcut|status tip, so an item without a shortcut shows two
      // bars together, as Cle&ar does. A separator becomes a dash.
      items << (item->isSeparator()
                    ? QStringLiteral("-")
                    : item->text() + QLatin1Char('|') + item->shortcut().toString() +
                          QLatin1Char('|') + item->statusTip());
    }
    QCOMPARE(
        items,
        (QStringList{
            QStringLiteral("Cu&t|Ctrl+X|Removes the selection and places it onto the Clipboard"),
            QStringLiteral("&Copy|Ctrl+C|Copies the selection onto the Clipboard"),
            QStringLiteral("&Paste|Ctrl+V|Pastes the contents of the Clipboard"),
            QStringLiteral(
                "Cle&ar||Removes the selection and does not place it onto the Clipboard"),
            QStringLiteral("-"),
            QStringLiteral("Se&lect All|Ctrl+A|Selects all text or items in the current window"),
        }));
  }
  // Where the action should not read the clipboard it starts as x, so a kept text can be told from
  // a new one. In the last row one character outside the code page has the whole paste refused:
  // the x after it is not inserted either.
  void editActionsWorkOnTheFocusedBox_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboardAfter");
    // The box holds "KETTLE 2" with "TLE" selected.
    QTest::newRow("cut") << int(EditAction::Cut) << "x"
                         << "KET 2"
                         << "TLE";
    QTest::newRow("copy") << int(EditAction::Copy) << "x"
                          << "KETTLE 2"
                          << "TLE";
    QTest::newRow("paste") << int(EditAction::Paste) << "ABC"
                           << "KETABC 2"
                           << "ABC";
    QTest::newRow("clear keeps the clipboard") << int(EditAction::Clear) << "x"
                                               << "KET 2"
                                               << "x";
    QTest::newRow("paste refused by the code page")
        << int(EditAction::Paste) << QString::fromUtf8("Ωx") << "KETTLE 2"
        << QString::fromUtf8("Ωx");
  }
  void editActionsWorkOnTheFocusedBox() {
    QFETCH(int, action);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, text);
    QFETCH(QString, clipboardAfter);
    FormWindow window(QStringLiteral("WIN"), QStringLiteral("Win"));
    auto* box = new TextBox(QStringLiteral("Box"));
    window.body()->addWidget(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setText(QStringLiteral("KETTLE 2"));
    box->setFocus();
    // Start 3 and length 3 select TLE, with KET before it and " 2" after.
    box->setSelection(3, 3);
    QApplication::clipboard()->setText(clipboardBefore);
    applyEditAction(static_cast<EditAction>(action), QApplication::focusWidget());
    QCOMPARE(box->text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
  }

  // A read-only box (a saved project's number) is copied from and selected, never changed.
  void readOnlyBoxesAreOnlyCopiedFromAndSelected_data() {
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("line") << false;
    QTest::newRow("multi-line box") << true;
  }
  void readOnlyBoxesAreOnlyCopiedFromAndSelected() {
    QFETCH(bool, multiLine);
    // Both widgets are built for each row, but one is tested. Neither is shown or focused, so
    // applyEditAction must work from the widget it is given.
    QLineEdit line(QStringLiteral("KETTLE 2"));
    QPlainTextEdit text(QStringLiteral("KETTLE 2"));
    QWidget* box = multiLine ? static_cast<QWidget*>(&text) : &line;
    const auto content = [&] { return multiLine ? text.toPlainText() : line.text(); };
    line.setReadOnly(true);
    text.setReadOnly(true);
    for (const EditAction action : {EditAction::Cut, EditAction::Paste, EditAction::Clear}) {
      QApplication::clipboard()->setText(QStringLiteral("ABC"));
      // With everything selected, a cut, paste or clear that ignored the read-only state would
      // change the text and be noticed.
      applyEditAction(EditAction::SelectAll, box);
      applyEditAction(action, box);
      QCOMPARE(content(), QStringLiteral("KETTLE 2"));
      QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ABC"));
    }
    // The selection made in the loop is still in place, so the copy takes the whole text.
    applyEditAction(EditAction::Copy, box);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("KETTLE 2"));
  }

  void selectAllAndClearWorkOnAMultiLineBox() {
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("one\ntwo"));
    applyEditAction(EditAction::SelectAll, &box);
    // The line break counts as one character: 3 + 1 + 3 = 7.
    QCOMPARE(box.textCursor().selectedText().size(), 7);
    applyEditAction(EditAction::Clear, &box);
    QCOMPARE(box.toPlainText(), QString());
  }

  // The pad of a modal window over the main window, opened by a click or by Alt+E, and an
  // item chosen by a click or by its access key. The box holds "KETTLE 2" with "TLE" selected.
  void padOfAModalWindowActsOnItsFocusedBox_data() {
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");
    // Four items, each by clicks and by keys, make eight rows. Copy and select all leave the same
    // text, so the selected and clipboard columns tell them apart: TLE in both after a copy,
    // KETTLE 2 and ABC after select all.
    for (const bool byKeys : {false, true}) {
      const char* way = byKeys ? "keys: " : "clicks: ";
      QTest::addRow("%scut", way) << byKeys << "Cu&t"
                                  << "KET 2"
                                  << ""
                                  << "TLE";
      QTest::addRow("%scopy", way) << byKeys << "&Copy"
                                   << "KETTLE 2"
                                   << "TLE"
                                   << "TLE";
      QTest::addRow("%spaste", way) << byKeys << "&Paste"
                                    << "KETABC 2"
                                    << ""
                                    << "ABC";
      QTest::addRow("%sselect all", way) << byKeys << "Se&lect All"
                                         << "KETTLE 2"
                                         << "KETTLE 2"
                                         << "ABC";
    }
  }
  void padOfAModalWindowActsOnItsFocusedBox() {
    QFETCH(bool, byKeys);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);
    QMainWindow main;
    installEditMenu(main.menuBar());
    main.show();
    // Declared after main so that it is destroyed first, as a child window on the stack must be.
    FormWindow window(QStringLiteral("WIN"), QStringLiteral("Win"), &main);
    // This box comes first in the window, so the test shows that the pad acts on the focused box,
    // not the first one.
    window.body()->addWidget(new TextBox(QStringLiteral("Other")));
    auto* box = new TextBox(QStringLiteral("Box"));
    window.body()->addWidget(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::activeModalWidget(), &window);
    box->setText(QStringLiteral("KETTLE 2"));
    box->setFocus();
    box->setSelection(3, 3);
    QApplication::clipboard()->setText(QStringLiteral("ABC"));

    QMenu* pad = byKeys ? openPadByKey() : openPadByClick(editBar(window));
    QVERIFY(pad != nullptr);
    QCOMPARE(pad->objectName(), QStringLiteral("Edit"));
    if (byKeys) {
      // mnemonic() gives the key with Alt, Alt+T for Cu&t, but in an open menu the letter is
      // pressed alone, so key() drops the modifier.
      QTest::keyClick(pad, QKeySequence::mnemonic(caption)[0].key());
    } else {
      QTest::mouseClick(pad, Qt::LeftButton, {}, pad->actionGeometry(item(pad, caption)).center());
    }
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->selectedText(), selected);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(QApplication::focusWidget(), box);
  }

  // Alt+E belongs to a control of the window that has E as its access key; the pad is then
  // opened by a click only.
  void accessKeyOfTheWindowWinsOverThePad() {
    FormWindow window(QStringLiteral("WIN"), QStringLiteral("Win"));
    auto* box = new TextBox(QStringLiteral("Box"));
    window.body()->addWidget(box);
    auto* button = new QPushButton(QStringLiteral("&Edit Details"));
    window.body()->addWidget(button);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    // The pad gives up its ampersand because Qt treats one key claimed twice as ambiguous, and the
    // button would then not be clicked. Without it, Alt+E reaches the button alone.
    QCOMPARE(padAction(editBar(window))->text(), QStringLiteral("Edit"));
    QTest::keyClick(box, Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(clicks, 1);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QMenu* pad = openPadByClick(editBar(window));
    QVERIFY(pad != nullptr);
    pad->close();

    button->setText(QStringLiteral("&Details"));
    // The caption is read again after the window has been hidden and shown, so the pad must have
    // its access key back by then, now that the button uses D.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(padAction(editBar(window))->text(), QStringLiteral("&Edit"));
  }
};

QTEST_MAIN(EditMenuTest)
#include "edit_menu_test.moc"
