/*
 * Tests the start of the application and its handling of errors: which pixel ratios can be drawn
 * at, and what becomes of exceptions thrown while the window is created, in an event handler or in
 * a Guarded callback. Errors appear in a modal box, so these tests create a BoxCatcher before the
 * error can occur, let the event loop run, and then compare the remembered caption and text.
 */
#include "app/Startup.h"
#include "display/DXDraw.h"
#include "frames/VBlankWait.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QLabel>
#include <QMessageBox>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Closes the next modal box and remembers its caption and text.
struct BoxCatcher {
    QString Title;
    QString Text;

    // The handler keeps a pointer to this object, so the catcher must stay in place and alive
    // until the box has been shown.
    BoxCatcher()
    {
        OnNextModal([this](QWidget* modal) {
            Title = modal->windowTitle();
            // Text stays empty if the modal window is not a message box, while Title is taken from
            // any.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                Text = box->text();
            modal->close();
        });
    }
};

// An object whose handler fails the way a game handler might.
class Failing : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Něco se pokazilo");
        return QObject::event(event);
    }
};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void drawableOnlyAtRatiosAboveZeroWithASurfaceThatFits_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("drawable");
        QTest::newRow("0.5") << 0.5 << true;
        QTest::newRow("1") << 1.0 << true;
        QTest::newRow("1.5") << 1.5 << true;
        QTest::newRow("2") << 2.0 << true;
        QTest::newRow("4") << 4.0 << true;
        QTest::newRow("0") << 0.0 << false;
        QTest::newRow("-1") << -1.0 << false;
        // Comparisons with a NaN are false, so a plain test for "zero or less" would let it
        // through.
        QTest::newRow("not a number") << qreal(std::nan("")) << false;
        QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity() << false;
        QTest::newRow("larger than any window") << 30.0 << false;
        QTest::newRow("1000") << 1000.0 << false;
    }

    void drawableOnlyAtRatiosAboveZeroWithASurfaceThatFits()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, drawable);
        QCOMPARE(DrawableAt(ratio), drawable);
    }

    void errorWhileCreatingTheWindowEndsTheStartUp()
    {
        BoxCatcher box;
        // The factory throws instead of returning a window, so RunGame must come back with code 1
        // after the box.
        const int code = RunGame(*qobject_cast<TApplication*>(qApp),
                                 []() -> std::unique_ptr<QWidget> { throw std::runtime_error("Zvuk nelze spustit"); });
        QCOMPARE(code, 1);
        QCOMPARE(box.Title, QStringLiteral("Application Error"));
        QCOMPARE(box.Text, QStringLiteral("Zvuk nelze spustit"));
    }

    void errorInAHandlerIsShownAndTheLoopGoesOn()
    {
        Failing failing;
        BoxCatcher box;
        // The event queue owns the posted event and deletes it; the exception is thrown later,
        // when the loop delivers it.
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QVERIFY(WaitUntil([&] { return !box.Title.isEmpty(); }));
        QCOMPARE(box.Title, TApplication::Title());
        QCOMPARE(box.Text, QStringLiteral("Něco se pokazilo"));

        // A timer that still fires shows that the loop outlived the exception.
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        QVERIFY(WaitUntil([&] { return later; }));
    }

    void failedSurfaceSetUpIsReportedAndNeverRetried()
    {
        VBlankWait vblank;
        TDXDraw draw(nullptr, vblank, QSize(0, 0));
        int initialized = 0;
        draw.SetOnInitialize([&] { ++initialized; });
        BoxCatcher box;
        QTimer::singleShot(0, Guarded([&] { draw.Initialize(); }));
        QVERIFY(WaitUntil([&] { return !box.Text.isEmpty(); }));
        QCOMPARE(box.Title, TApplication::Title());
        // Called without Guarded: an attempt that threw again would fail the test, and one that
        // succeeded would raise the counter.
        draw.Initialize();
        QCOMPARE(initialized, 0);
        QVERIFY(!draw.CanDraw());
    }

    void applicationAndWindowCarryTheIcon()
    {
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
    }

    void guardedHandlerReportsInsteadOfUnwinding()
    {
        BoxCatcher box;
        auto handler = Guarded([] { throw std::runtime_error("Chyba v obsluze"); });
        QTimer::singleShot(0, handler);
        QVERIFY(WaitUntil([&] { return !box.Text.isEmpty(); }));
        QCOMPARE(box.Text, QStringLiteral("Chyba v obsluze"));
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
