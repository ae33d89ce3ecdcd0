#pragma once

#include "base/CUserPrompts.h"

#include <QPointer>

class CModelessStatusDlg;
class CPleaseWaitDlg;
class CPrintingDlg;
class CProgressDlg;
class QWidget;

// The status windows behind CUserPrompts: each object opens its window on construction and closes and destroys
// it (enabling the owner again) when it is destroyed. If the window has gone already (a close request ended the
// percentage window), the calls do nothing.

class QtProgressWindow : public CProgressWindow
{
public:
    QtProgressWindow(QWidget* owner, const QString& caption);
    ~QtProgressWindow() override;
    QtProgressWindow(const QtProgressWindow&) = delete;
    QtProgressWindow& operator=(const QtProgressWindow&) = delete;

    void SetCaption(const QString& caption) override;
    void SetProgressRange(long long total) override;
    void SetProgressPos(long long position) override;
    CProgressDlg* Dialog() const;

private:
    QPointer<CProgressDlg> m_dlg;
};

class QtWaitWindow : public CWaitWindow
{
public:
    // The cancel is reported through prompts (may be null: a message box of the window's own).
    QtWaitWindow(QWidget* owner, const QString& line1, CUserPrompts* prompts);
    ~QtWaitWindow() override;
    QtWaitWindow(const QtWaitWindow&) = delete;
    QtWaitWindow& operator=(const QtWaitWindow&) = delete;

    void SetLine1(const QString& text) override;
    bool UpdateWaitText(const QString& text) override;
    CPleaseWaitDlg* Dialog() const;

private:
    QPointer<CPleaseWaitDlg> m_dlg;
};

class QtPrintingWindow : public CPrintingWindow
{
public:
    explicit QtPrintingWindow(QWidget* owner);
    ~QtPrintingWindow() override;
    QtPrintingWindow(const QtPrintingWindow&) = delete;
    QtPrintingWindow& operator=(const QtPrintingWindow&) = delete;

    void SetLine(int line, const QString& text) override;
    void ProcessInput() override;
    bool Cancelled() const override;
    CPrintingDlg* Dialog() const;

private:
    QPointer<CPrintingDlg> m_dlg;
};

// The window that should own a new status window: owner itself, or, when owner is a status window (the active
// window during another long operation), that window's owner.
QWidget* StatusWindowOwner(QWidget* owner);
