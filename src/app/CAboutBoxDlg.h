#pragma once

#include <QDialog>

// "About Quillora": the program's icon, name and version, and its notices.
class CAboutBoxDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutBoxDlg(QWidget* parent = nullptr);
};
