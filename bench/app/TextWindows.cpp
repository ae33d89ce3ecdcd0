// A second yardstick for the start-up benchmark: the least a Qt Widgets program does to show what quillora shows
// after start-up with two journals, without any of its own work: a menu bar, a status bar message and an MDI area
// with two tiled windows, each with a rich-text editor holding one line. It tells how much of quillora's time is
// the toolkit's own cost of showing text (the font set-up and text layout that the empty window never needs).
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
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
    QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
