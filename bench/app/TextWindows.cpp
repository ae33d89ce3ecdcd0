// A second yardstick for the start-up benchmark: the least a Qt Widgets program does to show what quillora shows
// after start-up with two journals, without any of its own work: a menu bar, a status bar message and an MDI area
// with two tiled windows, each with a rich-text editor holding one line. It tells how much of quillora's time is
// the toolkit's own cost of showing text (the font set-up and text layout that the empty window never needs).
// With --stay it stays open until it is ended: the floor of the memory benchmark for a window of quillora's kind,
// maximized as quillora starts.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

#include <cstring>

int main(int argc, char** argv)
{
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qt text windows"));
    for (const char* name : {"&File", "&Edit", "&View", "&Go", "&Window", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(name));
    window.statusBar()->showMessage(QStringLiteral("For Help, press F1"));
    auto* mdi = new QMdiArea;
    window.setCentralWidget(mdi);
    for (const char* name : {"first", "second"}) {
        auto* editor = new QTextEdit;
        editor->setHtml(QStringLiteral("<p>A line of the day's entry.</p>"));
        QMdiSubWindow* sub = mdi->addSubWindow(editor);
        sub->setWindowTitle(QString::fromLatin1(name) + QStringLiteral(" (Friday December 18, 2026)"));
        sub->show();
    }
    window.showMaximized();
    mdi->tileSubWindows();
    if (!stay)
        QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
