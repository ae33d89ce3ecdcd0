// The least a command-line program on Qt does: make the application object and print one line.
#include <QCoreApplication>
#include <QTextStream>

#ifdef QUILLORA_LINK_GUI
#include <QColor>
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
#ifdef QUILLORA_LINK_GUI
    // Keeps QtGui among the libraries the program loads, as quillora-cli's are.
    if (argc > 99)
        out << QColor(Qt::red).name();
#endif
    out << "Name of journal: Family\n";
    return 0;
}
