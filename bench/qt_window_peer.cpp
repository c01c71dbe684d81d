// The toolkit's floor for the first picture, for bench/run-e2e-figures to start in
// turn with the game: a plain Qt Widgets main window with a menu bar over a
// 640x480 widget that paints a few bands and a dark stem, and nothing else: no
// pictures to rasterise, no fonts of its own, no sound, no controller.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

class Bands : public QWidget {
public:
    Bands() { setFixedSize(Width, Height); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, Width, Height / 5, QColor(69, 189, 241));
        painter.fillRect(0, Height / 5, Width, Height - Height / 5, QColor(231, 231, 231));
        painter.fillRect(Width / 2 - 8, Height / 5, 15, Height - Height / 5, Qt::black);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Cyklobuch: Qt Widgets peer"));
    window.menuBar()->addMenu(QStringLiteral("&Soubor"))->addAction(QStringLiteral("&Konec"), &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("N&astavení"));
    window.menuBar()->addMenu(QStringLiteral("&Nápověda"));
    window.setCentralWidget(new Bands);
    window.show();
    return QApplication::exec();
}
