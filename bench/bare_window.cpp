// The least a Qt program can do to put a full-screen picture on the screen, as the floor that
// the launcher's own start is compared with:
//   bare_window [--delay MS]
// Starts QApplication, makes one frameless window that covers the primary screen and shows it,
// after MS milliseconds of the running event loop when given (Ambrix's first present waits
// 0.05 s), and paints a dark backdrop with one tile of fine detail where Ambrix's first cell
// stands at 1920 × 1080, so that bench/first_window can time it like the launcher. It reads no
// file, builds no other widget and loads no font: what it takes to its first picture is Qt's
// start, the window's map and the X server taking one full-screen frame.
// Runs until it is ended. Built by bench/cold-start and, without running, by scripts/test.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

class BareWindow final : public QWidget {
public:
    BareWindow() : QWidget(nullptr, Qt::FramelessWindowHint) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient backdrop(0, 0, width(), height());
        backdrop.setColorAt(0, QColor(38, 52, 96));
        backdrop.setColorAt(1, QColor(96, 52, 70));
        painter.fillRect(rect(), backdrop);
        // A tile of stripes and squares: detail of the kind an icon and its title have.
        const QRect tile(190, 118, 100, 100);
        painter.fillRect(tile, QColor(240, 160, 60));
        for (int y = tile.top(); y < tile.bottom(); y += 8) {
            for (int x = tile.left() + (y / 8 % 2) * 6; x < tile.right(); x += 12) {
                painter.fillRect(x, y, 6, 4, Qt::white);
            }
        }
        for (int x = 182; x < 298; x += 5) {
            painter.fillRect(x, 236, 3, 10, QColor(230, 230, 230));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    int delay = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
            delay = std::atoi(argv[++i]);
        }
    }
    QApplication application(argc, argv);
    BareWindow window;
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    if (delay >= 0) {
        QTimer::singleShot(delay, &window, [&window] { window.show(); });
    } else {
        window.show();
    }
    return QApplication::exec();
}
