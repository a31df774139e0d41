// The activate step's trigger without the main window: the focus coming back from another window runs it,
// the focus coming back from a modal window of the program does not.

#include "app/activatetrigger.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

using namespace ruduzav;

class ActivateTriggerTest : public QObject
{
    Q_OBJECT

private:
    /// Gives window the focus and waits until the program has taken in the change, as a person switching
    /// windows does (on Windows the window system reports the window active before its messages arrive).
    static void activate(QWidget& window)
    {
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    /// A modal dialog over window, closed as soon as it has the focus.
    static void runModalDialog(QWidget& window)
    {
        QDialog dialog(&window);
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &dialog);
            dialog.accept();
        });
        dialog.exec();
    }

private Q_SLOTS:
    void focusFromAnotherWindowRunsTheStepFromAModalOneDoesNot()
    {
        QWidget window;
        QWidget other;
        window.setGeometry(10, 10, 300, 200);
        other.setGeometry(400, 10, 300, 200);
        int steps = 0;
        auto* trigger = new ActivateTrigger(window, [&steps] { ++steps; });
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        // Before it is armed nothing runs.
        activate(other);
        activate(window);
        QCOMPARE(steps, 0);

        trigger->arm();
        activate(other);
        QCOMPARE(steps, 0);
        activate(window);
        QCOMPARE(steps, 1);

        // A modal window of the program: its closing gives the focus back without a step, shown through the
        // trigger or not.
        trigger->runModal([&window] { runModalDialog(window); });
        activate(window);
        QTest::qWait(20);
        QCOMPARE(steps, 1);
        runModalDialog(window);
        activate(window);
        QTest::qWait(20);
        QCOMPARE(steps, 1);

        // The next return from another window runs it again.
        activate(other);
        activate(window);
        QCOMPARE(steps, 2);
    }
};

QTEST_MAIN(ActivateTriggerTest)
#include "activatetrigger_test.moc"
