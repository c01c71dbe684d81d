// Screens of other pixel ratios, side by side on Qt's offscreen platform (see screens.json).
#include "app/MainUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace {

QScreen* Named(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

}  // namespace

class DenseScreenTest : public QObject {
    Q_OBJECT

    // The picture as the window shows it, in device pixels, against the surface it was drawn on.
    static void ShowsItsSurface(TMain& main, QSize device)
    {
        QCOMPARE(main.DXDraw->Surface().size(), device);
        QImage shown;
        // Once a frame has been drawn on the new surfaces.
        QVERIFY(WaitUntil([&] {
            shown = main.DXDraw->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return shown == main.DXDraw->Surface();
        }));
        QCOMPARE(shown.size(), device);
    }

    // The bump lifts the picture 10 logical pixels: 20 of the dense screen's.
    static void BumpLiftsThePictureTwentyRows(TMain& main)
    {
        main.StartBump();
        const QImage shot = main.centralWidget()->grab().toImage();
        const QColor face = main.palette().color(QPalette::Button);
        const QImage& frame = main.DXDraw->Surface();
        for (int x : {0, 640, 1279}) {
            QCOMPARE(shot.pixelColor(x, 940), face);
            QCOMPARE(shot.pixelColor(x, 959), face);
            QCOMPARE(shot.pixelColor(x, 939), frame.pixelColor(x, 959));
            QCOMPARE(shot.pixelColor(x, 0), frame.pixelColor(x, 20));
        }
    }

private slots:
    void startsAtTheRatioOfItsScreen()
    {
        // The first screen is the dense one.
        const auto main = Opened<TMain>();
        QVERIFY(main->DXDraw->Initialized());
        QCOMPARE(main->DXDraw->PixelRatio(), 2.0);
        QCOMPARE(main->ImageList.Sources()[0].size(), QSize(1280, 960));
        ShowsItsSurface(*main, QSize(1280, 960));

        BumpLiftsThePictureTwentyRows(*main);
    }

    void pictureFollowsTheScreensRatio_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("device");
        QTest::newRow("plain") << QStringLiteral("plain") << 1.0 << QSize(640, 480);
        QTest::newRow("half as dense again") << QStringLiteral("half as dense again") << 1.5 << QSize(960, 720);
    }

    void pictureFollowsTheScreensRatio()
    {
        QFETCH(QString, screen);
        QFETCH(qreal, ratio);
        QFETCH(QSize, device);
        const auto main = Opened<TMain>();
        QVERIFY(main->DXDraw->Initialized());
        QCOMPARE(main->DXDraw->PixelRatio(), 2.0);

        // Moved to a screen of another ratio, the surfaces, the pictures and the texts
        // are made for it, and the window shows the surface pixel for pixel, unscaled,
        // with no seam.
        main->setScreen(Named(screen));
        QVERIFY(WaitUntil([&] { return main->DXDraw->PixelRatio() == ratio; }));
        QCOMPARE(main->ImageList.Sources()[0].size(), device);
        QCOMPARE(main->ImageListPsy.Sources()[0].size(), (QSizeF(100, 100) * ratio).toSize());
        ShowsItsSurface(*main, device);
        QCOMPARE(main->DXDraw->size(), QSize(640, 480));

        // Back on the dense screen, all is as it was.
        main->setScreen(Named(QStringLiteral("twice as dense")));
        QVERIFY(WaitUntil([&] { return main->DXDraw->PixelRatio() == 2.0; }));
        QCOMPARE(main->ImageList.Sources()[0].size(), QSize(1280, 960));
        ShowsItsSurface(*main, QSize(1280, 960));

        BumpLiftsThePictureTwentyRows(*main);
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(DenseScreenTest)
#include "DenseScreenTest.moc"
