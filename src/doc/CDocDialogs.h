#pragma once

#include <QString>

#include <optional>

class CUserPrompts;

// The name and password values that CJournalNameDlg edits.
struct JournalNameValues
{
    QString name;
    QString password;
};

// What the journal information dialog shows, already formatted.
struct JournalInfo
{
    QString fileName;
    QString name;
    long long entryCount = 0;
    QString earliest;
    QString latest;
    bool complete = true; // false when the entries could not be read: the figures above are not the journal's
};

// The document's own dialogs, so that the commands' logic never touches a widget. The Qt implementation lives in
// quillora_doc_dialogs; tests script it.
class CDocDialogs
{
public:
    virtual ~CDocDialogs() = default;
    // Shows the name and password dialog; empty optional on Cancel. The dialog's OK runs CheckJournalNameOk.
    virtual std::optional<JournalNameValues> EditJournalName(const QString& caption, const JournalNameValues& initial,
                                                             CUserPrompts& prompts) = 0;
    virtual void ShowJournalInfo(const JournalInfo& info) = 0;
};

// What OK in the name and password dialog does: a new, non-empty password must be typed again. Returns true when
// the dialog may close; false keeps it open (re-entry cancelled, or "Passwords don't match." shown).
[[nodiscard]] bool CheckJournalNameOk(const QString& password, const QString& previousPassword, CUserPrompts& prompts);

// Bytes a text takes in a header field: one a character when every character has a Windows-1252 byte, else its
// UTF-8 length. Without the terminator.
[[nodiscard]] int HeaderTextBytes(const QString& text);
