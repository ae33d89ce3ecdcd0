// The baseline of the start-up benchmarks: a Qt Widgets program that shows one empty main window and quits, or,
// with --stay, stays open until it is ended (for reading its memory once the window is up).
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstring>

int main(int argc, char** argv)
{
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.show();
    if (!stay)
        QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
